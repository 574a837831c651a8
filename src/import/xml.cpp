// Expat wrapper: local names, DOCTYPE refusal, handler-driven stop.
#include "import/xml.h"

#include <expat.h>

#include <algorithm>
#include <cstring>

namespace kv {

// Returns the part after the last colon: "x:sheet" gives "sheet", and a name without a colon is
// unchanged.
std::string_view xml_local_name(std::string_view name) {
  const auto colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The raw list holds name/value pairs ending in null. The first attribute whose local name matches
// wins, so "r:id" answers "id".
const char* XmlAttrs::get(std::string_view local) const {
  if (!raw_) return nullptr;
  for (const char** a = raw_; a[0] && a[1]; a += 2)
    if (xml_local_name(a[0]) == local) return a[1];
  return nullptr;
}

struct XmlParser::State {
  XML_Parser parser = nullptr;
  XmlHandler* handler = nullptr;
  bool doctype = false;
  bool broken = false;
  bool finished = false;
};

namespace {

using Context = XmlParser::State;

// Runs a handler call; nothing may unwind through expat's C frames, so a
// throw (running out of memory) becomes a failure of the parse.
template <class F>
void guarded(Context* c, F&& f) {
  // The stop check follows every call, so a failure the handler set on its own also halts the
  // parse.
  try {
    f();
  } catch (...) {
    c->handler->fail(Error{"記憶體不足", 0});
  }
  if (c->handler->failed()) XML_StopParser(c->parser, XML_FALSE);
}

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attrs) {
  auto* c = static_cast<Context*>(data);
  guarded(c, [&] { c->handler->start(xml_local_name(name), XmlAttrs(attrs)); });
}

void XMLCALL on_end(void* data, const XML_Char* name) {
  auto* c = static_cast<Context*>(data);
  guarded(c, [&] { c->handler->end(xml_local_name(name)); });
}

void XMLCALL on_text(void* data, const XML_Char* s, int len) {
  auto* c = static_cast<Context*>(data);
  guarded(c, [&] { c->handler->text(std::string_view(s, static_cast<std::size_t>(len))); });
}

void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  // Any DOCTYPE stops the parse at once; finish reports it before any other error.
  auto* c = static_cast<Context*>(data);
  c->doctype = true;
  XML_StopParser(c->parser, XML_FALSE);
}

void XMLCALL on_entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                       const XML_Char*, const XML_Char*, const XML_Char*) {
  // Entity declarations are refused the same way, and parameter entities are never parsed, so no
  // entity text is expanded.
  auto* c = static_cast<Context*>(data);
  c->doctype = true;
  XML_StopParser(c->parser, XML_FALSE);
}

}  // namespace

XmlParser::XmlParser(XmlHandler& handler) : state_(new State) {
  state_->handler = &handler;
  state_->parser = XML_ParserCreate(nullptr);
  // When expat cannot be created the parser is marked broken: feed does nothing and finish reports
  // lack of memory.
  if (!state_->parser) {
    state_->broken = true;
    return;
  }
  XML_Parser p = state_->parser;
  XML_SetUserData(p, state_);
  XML_SetElementHandler(p, on_start, on_end);
  XML_SetCharacterDataHandler(p, on_text);
  XML_SetStartDoctypeDeclHandler(p, on_doctype);
  XML_SetEntityDeclHandler(p, on_entity);
  XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlParser::~XmlParser() {
  if (state_->parser) XML_ParserFree(state_->parser);
  delete state_;
}

bool XmlParser::feed(std::string_view piece) {
  // In pieces small enough for expat's int lengths.
  constexpr std::size_t kPiece = 1 << 20;
  while (!state_->broken && !piece.empty()) {
    const std::size_t n = std::min(kPiece, piece.size());
    // XML_FALSE tells expat more input may follow. After a stop, XML_Parse reports an error, which
    // marks the parser broken.
    if (XML_Parse(state_->parser, piece.data(), static_cast<int>(n), XML_FALSE) != XML_STATUS_OK)
      state_->broken = true;
    piece.remove_prefix(n);
  }
  return !state_->broken;
}

Status XmlParser::finish() {
  // The final empty parse runs once, so calling finish again only repeats the outcome. Checks go
  // in order: DOCTYPE, then handler error, then memory, then malformed XML.
  if (!state_->broken && !state_->finished) {
    state_->finished = true;
    if (XML_Parse(state_->parser, "", 0, XML_TRUE) != XML_STATUS_OK) state_->broken = true;
  }
  if (state_->doctype) return Error{"檔案含有不允許的 DOCTYPE", 0};
  if (state_->handler->failed()) return state_->handler->error();
  if (!state_->parser) return Error{"記憶體不足", 0};
  if (state_->broken) return Error{"XML 內容已損壞", 0};
  return Status::success();
}

Status parse_xml(std::string_view bytes, XmlHandler& handler) {
  // The whole text is fed in one call, then finished.
  XmlParser parser(handler);
  parser.feed(bytes);
  return parser.finish();
}

}  // namespace kv
