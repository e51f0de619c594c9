// tavri-program-texts: writes a program source with its texts as
// Shift-JIS byte escapes, for the build; or, for the test of the
// compilers, a listing program that prints every non-ASCII text of the
// given sources as bytes.
//
//   tavri-program-texts SOURCE OUTPUT
//   tavri-program-texts --listing original|escaped OUTPUT ROOT SOURCE...
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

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
      arrays += "static const char " + id + "[] = " +
                (l.kind == programtexts::LiteralCharacter ? "{" + text + ", 0}" : text) + ";\n";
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

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--listing" && argc >= 5) {
    const std::string form = argv[2];
    if (form != "original" && form != "escaped") return fail("--listing original|escaped");
    return listing(form == "escaped", argv[3], argv[4], argc - 5, argv + 5);
  }
  if (argc == 3 && !first.starts_with("--")) return convert(argv[1], argv[2]);
  std::fprintf(stderr,
               "usage: tavri-program-texts SOURCE OUTPUT\n"
               "       tavri-program-texts --listing original|escaped OUTPUT ROOT SOURCE...\n");
  return 2;
}
