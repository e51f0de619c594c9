// tavri-program-texts: writes a program source with its texts as
// Shift-JIS byte escapes, for the build; or, for the test of the
// compilers, a listing program that prints every non-ASCII text of the
// given sources as bytes.
//
//   tavri-program-texts SOURCE OUTPUT
//   tavri-program-texts --listing original|escaped OUTPUT ROOT SOURCE...
//
// For a build whose C library lacks CP932 (the web page), it also writes
// the code page as iconv here converts it (machine/sjis_table.hpp):
//   tavri-program-texts --code-page OUTPUT
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "machine/sjis.hpp"
#include "machine/utf8.hpp"
#include "tools/programtexts/literals.hpp"

namespace {

bool readFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

bool writeFile(const std::string& path, const std::string& text) {
  // Written beside and renamed: a build cut short leaves no half source.
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary);
    out << text;
    out.close();
    if (!out) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "tavri-program-texts: %s\n", message.c_str());
  return 1;
}

// The C string of a path, for #line and the listing.
std::string quotedPath(const std::string& path) {
  std::string q = "\"";
  for (char c : path) {
    if (c == '\\' || c == '"') q += '\\';
    q += c;
  }
  return q + "\"";
}

int convert(const std::string& input, const std::string& output) {
  std::string source;
  if (!readFile(input, source)) return fail("cannot read " + input);
  std::string converted;
  std::string error;
  if (!programtexts::convertSource(source, converted, error)) return fail(input + ":" + error);
  // Messages of the compiler and __FILE__ name the source itself.
  if (!writeFile(output, "#line 1 " + quotedPath(input) + "\n" + converted)) {
    return fail("cannot write " + output);
  }
  return 0;
}

// Each text as an array of its own, and a main that prints where it stands
// and its bytes in hex, one line each.
int listing(bool escaped, const std::string& output, const std::string& root, int count,
            char** inputs) {
  std::string table;
  std::string arrays;
  int n = 0;
  for (int k = 0; k < count; ++k) {
    const std::string input = inputs[k];
    std::string source;
    if (!readFile(input, source)) return fail("cannot read " + input);
    const std::string name = input.starts_with(root + "/") ? input.substr(root.size() + 1) : input;
    for (const programtexts::Literal& l : programtexts::findLiterals(source)) {
      if (l.kind == programtexts::LiteralOther) continue;
      std::string text = source.substr(l.begin, l.end - l.begin);
      if (programtexts::isAscii(text)) continue;
      if (escaped) {
        std::string error;
        text = programtexts::escapeLiteral(text, l.kind, error);
        if (!error.empty()) return fail(input + ":" + std::to_string(l.line) + ": " + error);
      }
      const std::string id = "t" + std::to_string(n++);
      arrays += "static const char " + id +
                "[] = " + (l.kind == programtexts::LiteralCharacter ? "{" + text + ", 0}" : text) +
                ";\n";
      table += "  {" + quotedPath(name + ":" + std::to_string(l.line)) + ", " + id + ", sizeof " +
               id + " - 1},\n";
    }
  }
  const std::string program =
      "#include <cstdio>\n" + arrays +
      "struct Text { const char* where; const char* bytes; unsigned long size; };\n"
      "static const Text texts[] = {\n" +
      table +
      "  {nullptr, nullptr, 0}};\n"
      "int main() {\n"
      "  for (const Text* t = texts; t->where; ++t) {\n"
      "    std::printf(\"%s\", t->where);\n"
      "    for (unsigned long i = 0; i < t->size; ++i) std::printf(\" %02x\", (unsigned char)t->bytes[i]);\n"
      "    std::printf(\"\\n\");\n"
      "  }\n"
      "}\n";
  return writeFile(output, program) ? 0 : fail("cannot write " + output);
}

std::string pair(uint32_t from, uint32_t to) {
  char text[32];
  std::snprintf(text, sizeof text, "{0x%x, 0x%x},", from, to);
  return text;
}

int codePage(const std::string& output) {
  std::string forward;
  size_t forwardCount = 0;
  for (uint32_t code = 1; code <= 0xFFFF; ++code) {
    const bool twoBytes = code > 0xFF;
    if (twoBytes != pc98::isSjisLeadByte(uint8_t(twoBytes ? code >> 8 : code))) continue;
    std::string bytes;
    if (twoBytes) bytes += char(code >> 8);
    bytes += char(code & 0xFF);
    const auto utf8 = pc98::sjisToUtf8(bytes);
    const uint32_t c = utf8 ? pc98::onlyUtf8Character(*utf8) : 0;
    if (c == 0) continue;
    forward += pair(code, c) + (++forwardCount % 4 == 0 ? "\n" : " ");
  }
  std::string reverse;
  size_t reverseCount = 0;
  for (uint32_t c = 1; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const auto sjis = pc98::utf8ToSjis(pc98::utf8Of(c));
    if (!sjis || sjis->empty() || sjis->size() > 2) continue;
    const uint32_t code = sjis->size() == 1
                              ? uint8_t((*sjis)[0])
                              : uint32_t(uint8_t((*sjis)[0])) << 8 | uint8_t((*sjis)[1]);
    reverse += pair(c, code) + (++reverseCount % 4 == 0 ? "\n" : " ");
  }
  if (forwardCount == 0) return fail("this C library converts no CP932");
  const std::string text =
      "// Code page 932 as this machine's iconv converts it; written by\n"
      "// tavri-program-texts --code-page.\n"
      "#include \"machine/sjis_table.hpp\"\n\n"
      "namespace pc98 {\n\n"
      "const CodePagePair sjisToUnicodeTable[] = {\n{0, 0}, " +
      forward +
      "};\n"
      "const size_t sjisToUnicodeCount = " +
      std::to_string(forwardCount + 1) +
      ";\n\n"
      "const CodePagePair unicodeToSjisTable[] = {\n{0, 0}, " +
      reverse +
      "};\n"
      "const size_t unicodeToSjisCount = " +
      std::to_string(reverseCount + 1) +
      ";\n\n"
      "}  // namespace pc98\n";
  return writeFile(output, text) ? 0 : fail("cannot write " + output);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--listing" && argc >= 5) {
    const std::string form = argv[2];
    if (form != "original" && form != "escaped") return fail("--listing original|escaped");
    return listing(form == "escaped", argv[3], argv[4], argc - 5, argv + 5);
  }
  if (first == "--code-page" && argc == 3) return codePage(argv[2]);
  if (argc == 3 && !first.starts_with("--")) return convert(argv[1], argv[2]);
  std::fprintf(stderr,
               "usage: tavri-program-texts SOURCE OUTPUT\n"
               "       tavri-program-texts --listing original|escaped OUTPUT ROOT SOURCE...\n"
               "       tavri-program-texts --code-page OUTPUT\n");
  return 2;
}
