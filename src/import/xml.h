// A small SAX layer over expat for the workbook readers. Element and attribute
// names are given by local name (any "prefix:" dropped), because producers
// pick their own prefixes. A document with a DOCTYPE is refused before any of
// it is used: workbook parts never need one, and entity definitions are the
// way a small file expands into a huge one.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace kv {

// Attributes as expat gives them: name, value, name, value, ..., nullptr.
class XmlAttrs {
 public:
  explicit XmlAttrs(const char** raw) : raw_(raw) {}
  // The value of the attribute with that local name, or nullptr.
  const char* get(std::string_view local) const;

 private:
  const char** raw_;
};

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void start(std::string_view name, const XmlAttrs& attrs) = 0;
  virtual void end(std::string_view name) = 0;
  // Character data, possibly in several pieces.
  virtual void text(std::string_view) {}

  // Stops the parse; parse_xml then returns this error.
  void fail(Error error) {
    if (!failed_) error_ = std::move(error);
    failed_ = true;
  }
  bool failed() const { return failed_; }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

// The local part of a qualified name.
std::string_view xml_local_name(std::string_view name);

// Parses a document fed in pieces: `feed` returns false once the parse has
// stopped (bad XML, a DOCTYPE, or the handler failed); `finish` gives the outcome.
class XmlParser {
 public:
  explicit XmlParser(XmlHandler& handler);
  ~XmlParser();
  XmlParser(const XmlParser&) = delete;
  XmlParser& operator=(const XmlParser&) = delete;

  bool feed(std::string_view piece);
  Status finish();

  struct State;

 private:
  State* state_;
};

Status parse_xml(std::string_view bytes, XmlHandler& handler);

}  // namespace kv
