// Reads back what the Windows .exe carries and checks it, as Explorer and the
// loader would find it: the manifest, the icon at 16, 32, 48 and 64 pixels,
// the version information, and that the release build is stripped.
//   exe_resources <program.exe> <the build's .ico> [manifest out]
// Prints one line per finding; fails (status 1) on the first thing missing or
// malformed. The manifest, when asked, is written out for an XML check.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Returns the whole file as bytes. A missing or unreadable file gives an empty string, which the
// later checks turn into a failure.
std::string file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// stdout is flushed first so that findings already printed appear before the error line. Exit
// status 1 marks any failed check.
[[noreturn]] void fail(const std::string& why) {
  std::fflush(stdout);
  std::fprintf(stderr, "exe_resources: %s\n", why.c_str());
  std::exit(1);
}

// Little-endian reads that fail instead of reading past the end.
struct Bytes {
  // Borrows the string, which must outlive this Bytes.
  const std::string& s;
  // Reads n bytes at `at` as a little-endian number by shifting in from the last byte down, so the
  // bytes 01 02 read as 0x0201. A read that would pass the end ends the program instead.
  std::uint32_t u(std::size_t at, int n) const {
    if (at + static_cast<std::size_t>(n) > s.size()) fail("truncated at " + std::to_string(at));
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
  }
  std::uint32_t u16(std::size_t at) const { return u(at, 2); }
  std::uint32_t u32(std::size_t at) const { return u(at, 4); }
};

// UTF-16 (as the resources hold text) to UTF-8, up to a zero unit.
std::string utf8_of(const Bytes& b, std::size_t at, std::size_t* end = nullptr) {
  // Every unit is read through Bytes, so a string missing its zero terminator fails as truncated
  // instead of running off the end.
  std::string out;
  for (;;) {
    std::uint32_t c = b.u16(at);
    at += 2;
    if (c == 0) break;
    // A high surrogate combines with the unit after it. For example, D83D then DE00 gives 0x10000
    // + (0x3D << 10) + 0x200 = 0x1F600, which is then written as four UTF-8 bytes.
    if (c >= 0xD800 && c < 0xDC00) {
      c = 0x10000 + ((c - 0xD800) << 10) + (b.u16(at) - 0xDC00);
      at += 2;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // `end` receives the offset just past the zero unit; version_strings rounds it up to find where
  // the value starts.
  if (end) *end = at;
  return out;
}

// `size` is the larger of the section's size in memory and its size on disk, so an address in
// either range maps to a file offset.
struct Section {
  std::string name;
  std::uint32_t rva, size, file_offset;
};

// ---- the PE file ----
struct Exe {
  // read() fills every field except the resources map, which walk() fills from the resource tree.
  std::string bytes;
  std::vector<Section> sections;
  // `symbols` is the COFF symbol count. `string_table` is the file offset of the table, or 0 when
  // there is no symbol table.
  std::uint32_t symbols = 0;
  std::size_t string_table = 0;  // long section names (after the symbols)
  std::uint32_t resource_rva = 0;
  // (type, name) → data; only numbered resources are used here.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> resources;

  // Finds the section that holds the address and adds the address's distance from the section
  // start to the section's file offset. An address in no section ends the program through fail, so
  // the function needs no return after the loop.
  std::size_t offset_of(std::uint32_t rva) const {
    for (const Section& s : sections)
      if (rva >= s.rva && rva < s.rva + s.size) return s.file_offset + (rva - s.rva);
    fail("address " + std::to_string(rva) + " lies in no section");
  }

  void read(const char* path) {
    bytes = file_bytes(path);
    Bytes b{bytes};
    if (b.u16(0) != 0x5A4D) fail("not an MZ file");
    // Offset 0x3C of the MZ header holds the file offset of the PE header.
    const std::size_t pe = b.u32(0x3C);
    if (b.u32(pe) != 0x4550) fail("no PE signature");
    const std::size_t coff = pe + 4;
    // The COFF header holds the section count at +2, the symbol table pointer at +8, the symbol
    // count at +12 and the optional header size at +16.
    const std::uint32_t section_count = b.u16(coff + 2);
    symbols = b.u32(coff + 12);
    // The string table follows the 18-byte symbol records, so its offset is pointer + symbols ×
    // 18; for example, 100 + 3 × 18 = 154.
    if (const std::uint32_t at = b.u32(coff + 8)) string_table = at + symbols * 18;
    const std::size_t optional = coff + 20;
    // 0x20B is the PE32+ magic. In that format the data directories start at +112 and are 8 bytes
    // each, so entry 2 (the resources) sits at +128.
    if (b.u16(optional) != 0x20B) fail("not a 64-bit program");
    resource_rva = b.u32(optional + 112 + 2 * 8);  // data directory 2
    // The section headers follow the optional header, whose size comes from the COFF header. Each
    // section header is 40 bytes.
    const std::size_t table = optional + b.u16(coff + 16);
    for (std::uint32_t i = 0; i < section_count; ++i) {
      const std::size_t at = table + i * 40;
      std::string name = bytes.substr(at, 8);
      // A section name fills 8 bytes and is zero-padded only when it is shorter.
      name.resize(name.find('\0') == std::string::npos ? 8 : name.find('\0'));
      // "/n": a name longer than eight bytes, at n in the string table.
      if (name.size() > 1 && name[0] == '/' && string_table != 0) {
        const std::size_t from = string_table + std::stoul(name.substr(1));
        name = bytes.substr(from, bytes.find('\0', from) - from);
      }
      // Each section header holds the virtual size at +8, the address at +12, the raw size at +16
      // and the raw file offset at +20.
      sections.push_back(
          {name, b.u32(at + 12), std::max(b.u32(at + 8), b.u32(at + 16)), b.u32(at + 20)});
    }
    if (resource_rva == 0) fail("no resource section");
    // The tree is walked only after every section is known, because offset_of maps the addresses
    // the tree contains.
    walk(offset_of(resource_rva), 0, 0, 0);
  }

  // The resource tree: types, then names, then languages, then the data.
  void walk(std::size_t dir, int depth, std::uint32_t type, std::uint32_t name) {
    // `base` is recomputed on each call because every subdirectory and leaf offset in the tree is
    // relative to the start of the resource section.
    Bytes b{bytes};
    const std::size_t base = offset_of(resource_rva);
    // A directory has a 16-byte header with the named and numbered entry counts at +12 and +14.
    // Its 8-byte entries follow, named ones first.
    const std::uint32_t named = b.u16(dir + 12), ids = b.u16(dir + 14);
    for (std::uint32_t i = 0; i < named + ids; ++i) {
      const std::size_t entry = dir + 16 + i * 8;
      const std::uint32_t id = b.u32(entry);
      const std::uint32_t to = b.u32(entry + 4);
      if (i < named) continue;  // named entries: none of ours
      // A set high bit means the entry points to a subdirectory. The ids of depth 0 become the
      // type and those of depth 1 the name; depth 2 holds the languages.
      if (to & 0x80000000u) {
        if (depth >= 2) fail("resource tree deeper than three levels");
        walk(base + (to & 0x7FFFFFFFu), depth + 1, depth == 0 ? id : type, depth == 1 ? id : name);
      } else {
        // A leaf data entry holds the data's address (not a file offset) and its size. When
        // several languages share one (type, name), the last one walked replaces the earlier ones.
        const std::size_t leaf = base + to;
        const std::size_t data = offset_of(b.u32(leaf));
        const std::uint32_t size = b.u32(leaf + 4);
        if (data + size > bytes.size()) fail("resource data past the end of the file");
        resources[{type, name}] = bytes.substr(data, size);
      }
    }
  }

  // Looks up a numbered resource and fails with "no " + what when it is absent, so callers always
  // receive data.
  const std::string& resource(std::uint32_t type, std::uint32_t name, const char* what) const {
    auto it = resources.find({type, name});
    if (it == resources.end()) fail(std::string("no ") + what);
    return it->second;
  }
};

// The standard resource type numbers RT_ICON, RT_GROUP_ICON, RT_VERSION and RT_MANIFEST.
constexpr std::uint32_t kIcon = 3, kGroupIcon = 14, kVersion = 16, kManifest = 24;

// ---- the checks ----
void check_manifest(const Exe& exe, const char* out_path) {
  // Reads manifest id 1 and searches it as plain text for each needed substring, without parsing
  // it as XML.
  const std::string& m = exe.resource(kManifest, 1, "manifest (RT_MANIFEST 1)");
  const char* needed[] = {
      "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">",
      "PerMonitorV2",
      "true/pm",
      "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
      "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true<",
      "level=\"asInvoker\"",
      "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
      "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
      "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
      "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
  };
  for (const char* n : needed)
    if (m.find(n) == std::string::npos) fail(std::string("the manifest lacks ") + n);
  std::printf(
      "manifest: %zu bytes, per-monitor-v2, common controls 6, Windows 7-11, long paths, "
      "asInvoker\n",
      m.size());
  // The manifest is written only when a third argument was given. The temporary stream closes at
  // the end of this statement.
  if (out_path) std::ofstream(out_path, std::ios::binary) << m;
}

void check_icon(const Exe& exe, const std::string& ico) {
  // The group starts with a reserved word, then the type at +2 (1 for icons) and the count at +4,
  // followed by 14-byte entries.
  const std::string& group = exe.resource(kGroupIcon, 1, "icon group (RT_GROUP_ICON 1)");
  Bytes g{group}, f{ico};
  if (g.u16(2) != 1) fail("the icon group is not of icons");
  const std::uint32_t count = g.u16(4);
  const std::vector<std::uint32_t> want = {16, 32, 48, 64};
  // Both the group and the .ico must hold exactly four images, in the order 16, 32, 48, 64 that
  // the loop compares against.
  if (count != want.size() || f.u16(4) != count)
    fail("the icon group holds " + std::to_string(count) + " images, not 4");
  std::string sizes;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t e = 6 + i * 14;
    // Width and height are single bytes. The bit count sits at +6 and the RT_ICON id at +12.
    const std::uint32_t w = g.u(e, 1), h = g.u(e + 1, 1), bits = g.u16(e + 6);
    const std::uint32_t id = g.u16(e + 12);
    if (w != want[i] || h != want[i] || bits != 32)
      fail("icon image " + std::to_string(i) + " is " + std::to_string(w) + "x" +
           std::to_string(h) + " at " + std::to_string(bits) + " bits");
    const std::string& image = exe.resource(kIcon, id, "icon image (RT_ICON)");
    Bytes b{image};
    // Each image needs a 40-byte bitmap header at 32 bits whose height is twice the width, because
    // it covers both the colour and the mask halves.
    if (b.u32(0) != 40 || b.u32(4) != w || b.u32(8) != 2 * h || b.u16(14) != 32)
      fail("icon image " + std::to_string(w) + " has no 32-bit bitmap header of its size");
    // The same pixels as the icon file the build drew.
    const std::string from_file = ico.substr(f.u32(6 + i * 16 + 12), f.u32(6 + i * 16 + 8));
    if (image != from_file) fail("icon image " + std::to_string(w) + " differs from the .ico");
    // Transparent corner, opaque middle (the hub).
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    const std::size_t corner = 40 + 3, middle = 40 + (h / 2) * row + (w / 2) * 4 + 3;
    if (b.u(corner, 1) != 0 || b.u(middle, 1) != 255)
      fail("icon image " + std::to_string(w) + " is not the wheel (corner and hub alpha)");
    sizes += (sizes.empty() ? "" : ", ") + std::to_string(w);
  }
  std::printf("icon: %s pixels, 32-bit with alpha, the same as the build's .ico\n", sizes.c_str());
}

// VS_VERSIONINFO: nested blocks of (length, value length, type, key, value,
// children), each aligned to 4 bytes.
void version_strings(const Bytes& b, std::size_t at, std::size_t end,
                     std::map<std::string, std::string>& out) {
  // Walks sibling blocks from `at` up to `end`. A block shorter than its 6-byte header, or one
  // overrunning its parent, ends the program.
  while (at + 6 <= end) {
    const std::uint32_t length = b.u16(at), value_length = b.u16(at + 2), type = b.u16(at + 4);
    if (length < 6 || at + length > end) fail("a malformed version block");
    std::size_t key_end = 0;
    const std::string key = utf8_of(b, at + 6, &key_end);
    // The value starts where the key ends, rounded up to 4: a key ending at 38 puts the value at
    // 40.
    std::size_t value = (key_end + 3) & ~std::size_t{3};
    // Only text blocks (type 1) that have a value are stored. The keys of binary or empty blocks
    // are skipped.
    if (type == 1 && value_length > 0) out[key] = utf8_of(b, value);
    // For text blocks, value_length counts UTF-16 units, so the byte count is twice it; for other
    // blocks it already counts bytes.
    const std::size_t value_bytes = type == 1 ? value_length * 2 : value_length;
    const std::size_t children = (value + value_bytes + 3) & ~std::size_t{3};
    // Any children lie between the aligned end of the value and the end of the block. This
    // recursion reaches the string entries nested several levels down.
    if (children < at + length) version_strings(b, children, at + length, out);
    // The next sibling starts at this block's end rounded up to 4.
    at = (at + length + 3) & ~std::size_t{3};
  }
}

void check_version(const Exe& exe) {
  const std::string& v = exe.resource(kVersion, 1, "version information (RT_VERSION 1)");
  Bytes b{v};
  // The root key starts at +6. "VS_VERSION_INFO" and its zero take 32 bytes and end at 38, which
  // rounds up to 40, where the fixed-info signature must be.
  if (utf8_of(b, 6) != "VS_VERSION_INFO") fail("the version resource has no VS_VERSION_INFO");
  if (b.u32(40) != 0xFEEF04BDu) fail("the version resource has no fixed file information");
  std::map<std::string, std::string> strings;
  // Walks the whole tree, from offset 0 up to the root's own length.
  version_strings(b, 0, b.u16(0), strings);
  // operator[] inserts an empty string for a missing key, so an absent key and an empty one fail
  // alike.
  for (const char* key : {"ProductName", "FileDescription", "FileVersion", "ProductVersion"})
    if (strings[key].empty()) fail(std::string("the version information lacks ") + key);
  if (strings["ProductName"] != "Korvane-Ruvella") fail("the product name is not Korvane-Ruvella");
  // A description in Chinese: characters of the CJK block, not only ASCII.
  if (strings["FileDescription"].find("\xE6\x8A\xBD") == std::string::npos)  // 抽
    fail("the description is not the Chinese one: " + strings["FileDescription"]);
  std::printf("version: %s %s, \"%s\"\n", strings["ProductName"].c_str(),
              strings["FileVersion"].c_str(), strings["FileDescription"].c_str());
}

void check_stripped(const Exe& exe) {
  // objcopy leaves an empty string table behind: a pointer, no symbols.
  if (exe.symbols != 0)
    fail("the program keeps a symbol table (" + std::to_string(exe.symbols) + " symbols)");
  // Records whether a .gnu_debuglink section exists; its presence is allowed and only noted in the
  // output line.
  bool linked = false;
  for (const Section& s : exe.sections) {
    // rfind(x, 0) == 0 tests for a prefix. A name still starting with "/" is one that no string
    // table resolved.
    if (s.name.rfind(".debug", 0) == 0 || s.name.rfind("/", 0) == 0)
      fail("the program keeps the debugging section " + s.name);
    linked = linked || s.name == ".gnu_debuglink";
  }
  std::printf("stripped: no symbols, no debugging sections (%zu bytes)%s\n", exe.bytes.size(),
              linked ? ", linked to its .debug file" : "");
}

}  // namespace

int main(int argc, char** argv) {
  // Wrong usage exits with 2, unlike the 1 that fail gives for a failed check.
  if (argc < 3) {
    std::fprintf(stderr, "usage: exe_resources <program.exe> <icon.ico> [manifest out]\n");
    return 2;
  }
  Exe exe;
  // The program is read before the icon file, so a broken program is reported first.
  exe.read(argv[1]);
  const std::string ico = file_bytes(argv[2]);
  // An .ico under 6 bytes cannot hold its image count at offset 4, which check_icon reads.
  if (ico.size() < 6) fail(std::string("cannot read ") + argv[2]);
  // The checks run in this order, and the first failure ends the program, so each printed line
  // means every check before it passed.
  check_manifest(exe, argc > 3 ? argv[3] : nullptr);
  check_icon(exe, ico);
  check_version(exe);
  check_stripped(exe);
  return 0;
}
