// The quick XML scanner against expat: every document it accepts, expat
// accepts too and reports as the same calls, however the pieces are cut; every
// document expat refuses, and everything beyond plain XML, makes it give up.
#include <expat.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "import/xml_plain.h"

namespace kv {
namespace {

// The calls as one text: "<name a=v>" for a start, "</>" for an end, and text
// as it came, joined across pieces.
struct Calls {
  std::string log;
  void start(const char* name, const char** atts) {
    log += "<";
    log += name;
    for (int i = 0; atts[i] != nullptr; i += 2) {
      log += " ";
      log += atts[i];
      log += "=[";
      log += atts[i + 1];
      log += "]";
    }
    log += ">";
  }
  void end(const char* name) {
    log += "</";
    log += name;
    log += ">";
  }
  void text(const char* s, std::size_t n) { log.append(s, n); }
};

// What expat makes of the document, as the ods reader's expat parser is set up
// (no namespace processing), or nullopt when it refuses it.
std::optional<std::string> expat_calls(std::string_view doc) {
  Calls calls;
  XML_Parser p = XML_ParserCreate(nullptr);
  XML_SetUserData(p, &calls);
  XML_SetElementHandler(
      p,
      [](void* u, const XML_Char* n, const XML_Char** a) { static_cast<Calls*>(u)->start(n, a); },
      [](void* u, const XML_Char* n) { static_cast<Calls*>(u)->end(n); });
  XML_SetCharacterDataHandler(p, [](void* u, const XML_Char* s, int n) {
    static_cast<Calls*>(u)->text(s, static_cast<std::size_t>(n));
  });
  const bool ok = XML_Parse(p, doc.data(), static_cast<int>(doc.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(p);
  if (!ok) return std::nullopt;
  return calls.log;
}

class Recorder final : public PlainXmlSink {
 public:
  Calls calls;
  std::size_t stop_after = 0;  // calls; 0: never stops
  std::size_t count = 0;
  void start(const char* name, const char** atts) override {
    ++count;
    calls.start(name, atts);
  }
  void end(const char* name) override {
    ++count;
    calls.end(name);
  }
  void text(const char* s, std::size_t n) override {
    ++count;
    calls.text(s, n);
  }
  bool stopped() const override { return stop_after != 0 && count >= stop_after; }
};

// The scanner's calls for the document fed in pieces of `piece` bytes, or
// nullopt when it gave up.
std::optional<std::string> quick_calls(std::string_view doc, std::size_t piece) {
  Recorder sink;
  PlainXml scan(sink);
  for (std::size_t at = 0; at < doc.size(); at += piece) {
    if (!scan.feed(doc.substr(at, piece))) {
      EXPECT_TRUE(scan.unsure());
      return std::nullopt;
    }
  }
  if (!scan.finish()) {
    EXPECT_TRUE(scan.unsure());
    return std::nullopt;
  }
  return sink.calls.log;
}

constexpr std::initializer_list<std::size_t> kPieces = {1, 2, 3, 5, 8, 64, 1u << 20};

void expect_same_as_expat(std::string_view doc,
                          std::initializer_list<std::size_t> pieces = kPieces) {
  const std::optional<std::string> want = expat_calls(doc);
  ASSERT_TRUE(want.has_value()) << "expat refuses " << doc;
  for (std::size_t piece : pieces) {
    EXPECT_EQ(quick_calls(doc, piece), want) << doc << " in pieces of " << piece;
  }
}

void expect_left_to_expat(std::string_view doc) {
  for (std::size_t piece : kPieces) {
    EXPECT_EQ(quick_calls(doc, piece), std::nullopt) << doc << " in pieces of " << piece;
  }
}

TEST(PlainXml, PlainDocumentsGiveExpatsCalls) {
  const char* const docs[] = {
      "<a/>",
      "<a></a>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>",
      "<?xml version='1.0' standalone='yes' ?>\n<a/>\n",
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?> \t\n<r>x</r> \n",
      "<o:doc xmlns:o=\"urn:x\" xmlns=\"urn:y\"><o:b o:c=\"1\" d='2'/><e   f = \"3\"  ></e "
      "></o:doc>",
      "<a x=\"&amp;&lt;&gt;&quot;&apos;\" y='say \"hi\"' "
      "z=\"it's\">&amp;b&lt;&gt;c&quot;&apos;</a>",
      "<a x=\"tab\there\nand line\" y=\"\">  spaced\ttext\n\nlines  </a>",
      "<a>名單 參加者 😀 \xEF\xBF\xBD é ]] ] ]>x > </a>",
      "<a v=\"名單😀\"><b-c.d_e9 f-g.h_1=\"\"/></a>",
      "<a>1<b>2<c>3</c>4</b>5<b/>6</a>",
      "<_a _b=\"1\"><_a/></_a>",
  };
  for (const char* doc : docs) expect_same_as_expat(doc);
}

TEST(PlainXml, AnythingBeyondPlainXmlIsLeftToExpat) {
  const char* const docs[] = {
      // Accepted by expat, but not vouched for here.
      "\xEF\xBB\xBF<a/>",
      " <a/>",
      "<a><!-- note --></a>",
      "<!-- note --><a/>",
      "<a/><!-- note -->",
      "<a><![CDATA[x]]></a>",
      "<a>&#65;</a>",
      "<a x=\"&#x41;\"/>",
      "<a>\r\n</a>",
      "<a x=\"\r\"/>",
      "<a><?pi x?></a>",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
      "<?xml version=\"1.1\"?><a/>",
      "<?xml-stylesheet href=\"x\"?><a/>",
      "<a>\xC2\x85</a>",
      "<a:/>",
      "<a:b:c/>",
      "<名/>",
      "<a 名=\"1\"/>",
      // Refused by expat.
      "",
      "text",
      "<a>",
      "<a></b>",
      "<a/><b/>",
      "<a/>x",
      "<a x=\"1\" x=\"2\"/>",
      "<a x=\"1\"y=\"2\"/>",
      "<a x=1/>",
      "<a x=\"<\"/>",
      "<a>&nbsp;</a>",
      "<a>&amp</a>",
      "<a>]]></a>",
      "<a>\x01</a>",
      "<a>\xFF</a>",
      "<a>\xC0\xAF</a>",
      "<a>\xED\xA0\x80</a>",
      "<a>\xEF\xBF\xBE</a>",
      "<a>\xF4\x90\x80\x80</a>",
      "<a>\xE4\xB8</a>",
      "<1a/>",
      "<a/ >",
      "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
      "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><a/>",
  };
  for (const char* doc : docs) expect_left_to_expat(doc);
  expect_left_to_expat(std::string_view("<a>\0</a>", 8));
}

TEST(PlainXml, NoMutationIsAcceptedThatExpatRefusesOrReadsOtherwise) {
  // Small documents bent a byte or a few at a time, toward the places where
  // XML is easiest to get wrong.
  const std::string seeds[] = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a:b x:y=\"1\" z='&amp;2'><c>t &lt; "
      "u</c><d/></a:b>",
      "<r><p>名單 ]] x</p><q v=\"a\tb\"/></r>",
  };
  const std::string_view bytes[] = {"<",
                                    ">",
                                    "/",
                                    "=",
                                    "\"",
                                    "'",
                                    "&",
                                    ";",
                                    ":",
                                    "!",
                                    "?",
                                    "[",
                                    "]",
                                    "-",
                                    " ",
                                    "\t",
                                    "\n",
                                    "\r",
                                    std::string_view("\0", 1),
                                    "\x80",
                                    "\xC3",
                                    "\xA9",
                                    "\xEF\xBF\xBE",
                                    "a",
                                    "1",
                                    "amp;",
                                    "lt",
                                    "#",
                                    "x",
                                    "]]>",
                                    "<!--",
                                    "-->",
                                    "</a:b>",
                                    "<c>",
                                    "</c>"};
  std::mt19937 random(1234);
  int accepted = 0;
  for (int round = 0; round < 60'000; ++round) {
    std::string doc = seeds[round % 2];
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = random() % (doc.size() + 1);
      const std::string_view b = bytes[random() % std::size(bytes)];
      switch (random() % 3) {
        case 0:
          doc.insert(at, b);
          break;
        case 1:
          if (at < doc.size()) doc.erase(at, 1 + random() % 3);
          break;
        default:
          if (at < doc.size()) doc.replace(at, 1, b);
          break;
      }
    }
    const std::optional<std::string> quick = quick_calls(doc, 1 + random() % 16);
    if (!quick) continue;
    ++accepted;
    ASSERT_EQ(quick, expat_calls(doc)) << doc;
  }
  // Enough of them stay plain for the comparison to mean something.
  EXPECT_GT(accepted, 3'000);
}

TEST(PlainXml, StopsWhenTheSinkAsks) {
  Recorder sink;
  sink.stop_after = 2;
  PlainXml scan(sink);
  EXPECT_FALSE(scan.feed("<a><b/><c/></a>"));
  EXPECT_FALSE(scan.unsure());
  EXPECT_EQ(sink.calls.log, "<a><b>");
  EXPECT_FALSE(scan.finish());
}

TEST(PlainXml, TagsLongerThanAPieceRead) {
  const std::string doc = "<a v=\"" + std::string(300'000, 'x') + "\">t</a>";
  expect_same_as_expat(doc, {4096, 65536});
}

}  // namespace
}  // namespace kv
