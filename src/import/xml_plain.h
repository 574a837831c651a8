// A quick scanner for the plain XML that office suites write: UTF-8 elements,
// attributes, text and the five named entities, nothing else. A large sheet is
// mostly tags and attributes, where expat spends most of a read hashing names
// and keeping its position; this scanner does a fraction of that work.
//
// It is only ever a shortcut. Whatever it does not vouch for (a comment, a
// CDATA section, a character reference, a carriage return, a DOCTYPE, an
// encoding other than UTF-8, a non-ASCII name, and every malformed document)
// makes it give up, and the caller reads the document again with expat. What
// it accepts, expat accepts too and reports as the same calls: start with the
// qualified name and the attributes (name, value, ..., nullptr) as expat gives
// them without namespace processing, end, and the same text, though possibly
// cut into other pieces.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class PlainXmlSink {
 public:
  virtual ~PlainXmlSink() = default;
  virtual void start(const char* name, const char** atts) = 0;
  virtual void end(const char* name) = 0;
  virtual void text(const char* s, std::size_t n) = 0;
  // True once the sink wants no more calls: the scan then stops.
  virtual bool stopped() const = 0;
};

class PlainXml {
 public:
  explicit PlainXml(PlainXmlSink& sink) : sink_(sink) {}

  // Scans one more piece of the document. False once the scan has stopped,
  // because the sink asked or because the scanner gave up (unsure()).
  bool feed(std::string_view piece);
  // After the last piece: true when the whole document was scanned and is
  // well-formed.
  bool finish();

  // The scanner met something it does not vouch for; the calls made so far
  // must be thrown away and the document read by expat.
  bool unsure() const { return unsure_; }

 private:
  enum class Where { Start, Prolog, Content, Epilog };

  // Each scans from `p` and returns where it stopped: past what it used, or
  // `p` itself when the piece ends before the construct does. nullptr: unsure.
  const char* scan(const char* p, const char* end);
  const char* text_run(const char* p, const char* end);
  const char* entity(const char* p, const char* end, char& out);
  const char* declaration(const char* p, const char* end);
  const char* start_tag(const char* p, const char* end);
  const char* end_tag(const char* p, const char* end);
  const char* value(const char* p, const char* end, char quote, char*& w);

  bool give_up() {
    unsure_ = true;
    return false;
  }

  PlainXmlSink& sink_;
  Where where_ = Where::Start;
  bool unsure_ = false;
  std::string pending_;            // the unused end of the pieces so far
  std::string names_;              // open elements' names, each ended by a NUL
  std::vector<std::size_t> open_;  // where each open element's name starts
  std::string tag_;  // the tag being read: name, attribute names and values, each ended by a NUL
  std::vector<std::size_t> parts_;  // where each attribute name and value starts in tag_
  std::vector<const char*> atts_;
};

}  // namespace kv
