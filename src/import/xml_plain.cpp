// The quick scanner: each rule below is one that expat keeps as well, or a
// stricter one; where a rule would need more than a few lines to match
// expat's exactly, the scanner gives up instead.
#include "import/xml_plain.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kv {
namespace {

// A tag or a decoded value is never near this in a real file; past it, expat
// (which buffers a long token the same way) takes the document.
constexpr std::size_t kMaxPending = std::size_t{1} << 20;
// Duplicate attributes are found by comparing each with the ones before.
constexpr std::size_t kMaxAttributes = 64;

enum : unsigned char { kOther = 0, kPlain = 1 };

// Printable ASCII that stands for itself; tab and line feed are plain in text
// too. Carriage returns, which expat turns into line feeds, are not.
constexpr std::array<unsigned char, 256> make_table(bool text) {
  std::array<unsigned char, 256> t{};
  for (int c = 0x20; c < 0x7F; ++c) t[c] = kPlain;
  t['<'] = t['&'] = kOther;
  if (text) {
    t[']'] = kOther;  // "]]>" may not appear in text
    t['\t'] = t['\n'] = kPlain;
  } else {
    t['"'] = t['\''] = kOther;
  }
  return t;
}
constexpr auto kText = make_table(true);
constexpr auto kValue = make_table(false);

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n'; }

enum : unsigned char { kNameChar = 1, kNameStart = 2 };
constexpr std::array<unsigned char, 256> make_name_table() {
  std::array<unsigned char, 256> t{};
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = kNameChar | kNameStart;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kNameChar | kNameStart;
  t['_'] = kNameChar | kNameStart;
  for (int c = '0'; c <= '9'; ++c) t[c] = kNameChar;
  t['.'] = t['-'] = kNameChar;
  return t;
}
constexpr auto kName = make_name_table();
bool name_start(char c) { return (kName[static_cast<unsigned char>(c)] & kNameStart) != 0; }
bool name_char(char c) { return (kName[static_cast<unsigned char>(c)] & kNameChar) != 0; }

// The length of the UTF-8 sequence at p, 0 when the piece ends inside it, -1
// when it is not one expat takes as a character (U+0080 to U+009F are taken by
// expat but left to it here).
int utf8_length(const char* p, const char* end) {
  const auto b = [p](int i) { return static_cast<unsigned char>(p[i]); };
  const auto tail = [](unsigned char c) { return c >= 0x80 && c <= 0xBF; };
  const unsigned char c = b(0);
  int n = 0;
  if (c >= 0xC2 && c <= 0xDF)
    n = 2;
  else if (c >= 0xE0 && c <= 0xEF)
    n = 3;
  else if (c >= 0xF0 && c <= 0xF4)
    n = 4;
  else
    return -1;
  if (end - p < n) return 0;
  for (int i = 1; i < n; ++i)
    if (!tail(b(i))) return -1;
  if (c == 0xC2 && b(1) <= 0x9F) return -1;
  if (c == 0xE0 && b(1) < 0xA0) return -1;                   // overlong
  if (c == 0xED && b(1) > 0x9F) return -1;                   // surrogates
  if (c == 0xEF && b(1) == 0xBF && b(2) >= 0xBE) return -1;  // U+FFFE, U+FFFF
  if (c == 0xF0 && b(1) < 0x90) return -1;                   // overlong
  if (c == 0xF4 && b(1) > 0x8F) return -1;                   // past U+10FFFF
  return n;
}

// The end of the name at p (a letter or "_" first, one ":" at most, and
// nothing but ASCII), p itself when the piece ends inside it, nullptr when it
// is not such a name.
const char* name_end(const char* p, const char* end) {
  if (p == end) return p;
  if (!name_start(*p)) return nullptr;
  const char* q = p + 1;
  while (q < end && name_char(*q)) ++q;
  if (q == end) return p;
  if (*q != ':') return q;
  if (++q == end) return p;
  if (!name_start(*q)) return nullptr;
  ++q;
  while (q < end && name_char(*q)) ++q;
  return q == end ? p : q;  // a second ":" ends the name, and the tag is refused
}

}  // namespace

bool PlainXml::feed(std::string_view piece) {
  if (unsure_ || sink_.stopped()) return false;
  // A construct cut by the end of the last piece is finished in the held
  // bytes, taking from this piece a little at a time (twice as much each
  // round, so a long tag costs no more than twice its length); the rest of
  // the piece is scanned where it lies.
  while (!pending_.empty() && !piece.empty()) {
    const std::size_t n = std::min(piece.size(), std::max<std::size_t>(pending_.size(), 256));
    pending_.append(piece.substr(0, n));
    piece.remove_prefix(n);
    const char* stop = scan(pending_.data(), pending_.data() + pending_.size());
    if (stop == nullptr) return give_up();
    if (sink_.stopped()) return false;
    pending_.erase(0, static_cast<std::size_t>(stop - pending_.data()));
    if (pending_.size() > kMaxPending) return give_up();
  }
  if (piece.empty()) return true;
  const char* stop = scan(piece.data(), piece.data() + piece.size());
  if (stop == nullptr) return give_up();
  if (sink_.stopped()) return false;
  pending_.assign(stop, piece.data() + piece.size());
  if (pending_.size() > kMaxPending) return give_up();
  return true;
}

bool PlainXml::finish() {
  if (unsure_ || sink_.stopped()) return false;
  if (!pending_.empty() || where_ != Where::Epilog) return give_up();
  return true;
}

const char* PlainXml::scan(const char* p, const char* end) {
  while (p < end) {
    const char* q = nullptr;
    switch (where_) {
      case Where::Start:
        // No byte order mark and nothing before the first tag.
        if (*p != '<') return nullptr;
        if (end - p < 2) return p;
        if (p[1] == '?') {
          q = declaration(p, end);
          if (q == nullptr || q == p) return q;
          p = q;
        }
        where_ = Where::Prolog;
        continue;
      case Where::Prolog:
      case Where::Epilog:
        while (p < end && is_space(*p)) ++p;
        if (p == end) return p;
        // Comments and processing instructions are left to expat.
        if (*p != '<' || where_ == Where::Epilog) return nullptr;
        if (end - p < 2) return p;
        if (!name_start(p[1])) return nullptr;
        q = start_tag(p, end);
        break;
      case Where::Content:
        if (*p == '<') {
          if (end - p < 2) return p;
          if (p[1] == '/')
            q = end_tag(p, end);
          else if (name_start(p[1]))
            q = start_tag(p, end);
          else
            return nullptr;
        } else if (*p == '&') {
          char c = 0;
          q = entity(p, end, c);
          if (q != nullptr && q != p) sink_.text(&c, 1);
        } else {
          q = text_run(p, end);
        }
        break;
    }
    if (q == nullptr || q == p || sink_.stopped()) return q;
    p = q;
  }
  return p;
}

const char* PlainXml::text_run(const char* p, const char* end) {
  const char* q = p;
  while (q < end) {
    const auto c = static_cast<unsigned char>(*q);
    if (kText[c] == kPlain) {
      ++q;
      continue;
    }
    if (c == '<' || c == '&') break;
    if (c == ']') {
      if (end - q < 3) break;
      if (q[1] == ']' && q[2] == '>') return nullptr;
      ++q;
      continue;
    }
    if (c < 0x80) return nullptr;  // control characters, carriage returns
    const int n = utf8_length(q, end);
    if (n < 0) return nullptr;
    if (n == 0) break;
    q += n;
  }
  if (q != p) sink_.text(p, static_cast<std::size_t>(q - p));
  return q;
}

const char* PlainXml::entity(const char* p, const char* end, char& out) {
  static constexpr struct {
    std::string_view ref;
    char c;
  } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  const std::string_view have(p, static_cast<std::size_t>(end - p));
  bool partial = false;
  for (const auto& e : kNamed) {
    if (have.substr(0, e.ref.size()) == e.ref) {
      out = e.c;
      return p + e.ref.size();
    }
    if (have.size() < e.ref.size() && e.ref.substr(0, have.size()) == have) partial = true;
  }
  return partial ? p : nullptr;  // character references are left to expat
}

const char* PlainXml::declaration(const char* p, const char* end) {
  // Only the declaration office suites write: version 1.0, then UTF-8 and
  // standalone if given, in that order.
  const std::string_view have(p, static_cast<std::size_t>(end - p));
  const std::size_t close = have.find("?>");
  if (close == std::string_view::npos) return have.size() > 256 ? nullptr : p;
  std::string_view d = have.substr(0, close);
  if (d.substr(0, 5) != "<?xml") return nullptr;
  d.remove_prefix(5);
  const auto pseudo = [&d](std::string_view name, std::initializer_list<std::string_view> values) {
    std::string_view s = d;
    if (s.empty() || !is_space(s.front())) return false;
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    if (s.substr(0, name.size()) != name) return false;
    s.remove_prefix(name.size());
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    if (s.empty() || s.front() != '=') return false;
    s.remove_prefix(1);
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    if (s.empty() || (s.front() != '"' && s.front() != '\'')) return false;
    const char quote = s.front();
    s.remove_prefix(1);
    const std::size_t stop = s.find(quote);
    if (stop == std::string_view::npos) return false;
    bool known = false;
    for (std::string_view v : values) known = known || s.substr(0, stop) == v;
    if (!known) return false;
    d = s.substr(stop + 1);
    return true;
  };
  if (!pseudo("version", {"1.0"})) return nullptr;
  pseudo("encoding", {"UTF-8", "utf-8"});
  pseudo("standalone", {"yes", "no"});
  while (!d.empty() && is_space(d.front())) d.remove_prefix(1);
  if (!d.empty()) return nullptr;
  return p + close + 2;
}

const char* PlainXml::start_tag(const char* p, const char* end) {
  const char* q = name_end(p + 1, end);
  if (q == nullptr || q == p + 1) return q == nullptr ? nullptr : p;
  // The tag decoded is never longer than as written: each value loses its
  // quotes and each entity shrinks, and a NUL ends each name and value.
  const auto room = static_cast<std::size_t>(end - p) + 1;
  if (tag_.size() < room) tag_.resize(room);
  char* const base = tag_.data();
  char* w = base;
  parts_.clear();
  std::memcpy(w, p + 1, static_cast<std::size_t>(q - (p + 1)));
  w += q - (p + 1);
  *w++ = '\0';
  bool empty = false;
  for (;;) {
    if (q == end) return p;
    if (*q == '>') {
      ++q;
      break;
    }
    if (*q == '/') {
      if (q + 1 == end) return p;
      if (q[1] != '>') return nullptr;
      q += 2;
      empty = true;
      break;
    }
    // An attribute, after white space.
    if (!is_space(*q)) return nullptr;
    while (q < end && is_space(*q)) ++q;
    if (q == end) return p;
    if (*q == '>' || *q == '/') continue;
    const char* n = name_end(q, end);
    if (n == nullptr) return nullptr;
    if (n == q) return p;
    if (parts_.size() / 2 >= kMaxAttributes) return nullptr;
    const std::string_view name(q, static_cast<std::size_t>(n - q));
    for (std::size_t i = 0; i < parts_.size(); i += 2) {
      const std::string_view seen(base + parts_[i], parts_[i + 1] - parts_[i] - 1);
      if (seen == name) return nullptr;
    }
    parts_.push_back(static_cast<std::size_t>(w - base));
    std::memcpy(w, name.data(), name.size());
    w += name.size();
    *w++ = '\0';
    q = n;
    while (q < end && is_space(*q)) ++q;
    if (q == end) return p;
    if (*q != '=') return nullptr;
    ++q;
    while (q < end && is_space(*q)) ++q;
    if (q == end) return p;
    if (*q != '"' && *q != '\'') return nullptr;
    parts_.push_back(static_cast<std::size_t>(w - base));
    const char* v = value(q + 1, end, *q, w);
    if (v == nullptr || v == q + 1) return v == nullptr ? nullptr : p;
    q = v;
  }

  atts_.clear();
  for (std::size_t at : parts_) atts_.push_back(base + at);
  atts_.push_back(nullptr);
  sink_.start(base, atts_.data());
  if (empty) {
    if (!sink_.stopped()) sink_.end(base);
    if (open_.empty()) where_ = Where::Epilog;
  } else {
    open_.push_back(names_.size());
    names_.append(base, std::strlen(base) + 1);
    where_ = Where::Content;
  }
  return q;
}

const char* PlainXml::end_tag(const char* p, const char* end) {
  const char* q = name_end(p + 2, end);
  if (q == nullptr || q == p + 2) return q == nullptr ? nullptr : p;
  const std::string_view open(names_.data() + open_.back(), names_.size() - open_.back() - 1);
  if (open != std::string_view(p + 2, static_cast<std::size_t>(q - (p + 2)))) return nullptr;
  while (q < end && is_space(*q)) ++q;
  if (q == end) return p;
  if (*q != '>') return nullptr;
  sink_.end(open.data());
  names_.resize(open_.back());
  open_.pop_back();
  if (open_.empty()) where_ = Where::Epilog;
  return q + 1;
}

const char* PlainXml::value(const char* p, const char* end, char quote, char*& w) {
  const char* q = p;
  while (q < end) {
    const auto c = static_cast<unsigned char>(*q);
    if (kValue[c] == kPlain) {
      *w++ = *q++;
      continue;
    }
    if (c == static_cast<unsigned char>(quote)) {
      *w++ = '\0';
      return q + 1;
    }
    if (c == '"' || c == '\'') {
      *w++ = *q++;
    } else if (c == '\t' || c == '\n') {
      *w++ = ' ';  // as expat normalises an attribute value
      ++q;
    } else if (c == '&') {
      char e = 0;
      const char* r = entity(q, end, e);
      if (r == nullptr) return nullptr;
      if (r == q) return p;
      *w++ = e;
      q = r;
    } else if (c >= 0x80) {
      const int n = utf8_length(q, end);
      if (n < 0) return nullptr;
      if (n == 0) return p;
      std::memcpy(w, q, static_cast<std::size_t>(n));
      w += n;
      q += n;
    } else {
      return nullptr;  // "<", control characters, carriage returns
    }
  }
  return p;
}

}  // namespace kv
