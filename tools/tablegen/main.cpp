// tablegen build <Table> <in.csv> <out>   CSV source to a binary table file
// tablegen dump <Table> <file>            binary table file to CSV on standard output
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "tables/Schema.h"
#include "tools/tablegen/TableCodec.h"

namespace {

// Returns nullopt only when the file cannot be opened; an empty file gives an empty string. Binary
// mode keeps the bytes unchanged, which Dump needs for table files.
[[nodiscard]] std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns 2 so that a wrong command line can be told from the 1 that Build and Dump return on
// failure.
int Usage() {
  std::cerr << "usage: tablegen build <Table> <in.csv> <out>\n"
               "       tablegen dump <Table> <file>\n"
               "tables:";
  for (const auto& s : LocalModels::kTableSchemas) std::cerr << ' ' << s.table;
  std::cerr << '\n';
  return 2;
}

int Build(const LocalModels::TableSchema& schema, const std::string& in, const std::string& out) {
  auto text = ReadFile(in);
  if (!text) {
    std::cerr << in << ": cannot read\n";
    return 1;
  }
  tablegen::BuildResult result = tablegen::BuildTable(schema, *text);
  // Tested before the output path is touched, so a rejected CSV leaves an existing table file as
  // it was.
  if (result.error) {
    std::cerr << in << ':' << result.error->line << ':' << result.error->column << ": " << result.error->message
              << '\n';
    return 1;
  }
  // Written beside the target and renamed, so a failed run leaves no half file behind.
  std::filesystem::path target(out);
  // A bare file name has no parent path, so there is no directory to create.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
  std::filesystem::path temp = target;
  // Appends to the whole name, so out/a.bin becomes out/a.bin.tmp in the same directory.
  temp += ".tmp";
  {
    // The inner block destroys the stream, flushing and closing the file before the rename.
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(result.bytes.data()), static_cast<std::streamsize>(result.bytes.size()));
    if (!file) {
      std::cerr << out << ": cannot write\n";
      return 1;
    }
  }
  // Replaces an existing target file; a failure throws and ends in main's handler with exit code
  // 1.
  std::filesystem::rename(temp, target);
  return 0;
}

int Dump(const LocalModels::TableSchema& schema, const std::string& path) {
  auto text = ReadFile(path);
  if (!text) {
    std::cerr << path << ": cannot read\n";
    return 1;
  }
  // The span borrows the buffer of text, which must stay alive and unchanged while DumpTable reads
  // it.
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text->data()), text->size());
  tablegen::DumpResult result = tablegen::DumpTable(schema, bytes);
  // Printed even when error is set, so callers must check the exit code rather than rely on having
  // received output.
  std::cout << result.csv;
  if (result.error) {
    std::cerr << path << ": " << *result.error << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (argc < 3) return Usage();
  const LocalModels::TableSchema* schema = LocalModels::FindSchema(argv[2]);
  if (!schema) {
    std::cerr << "unknown table '" << argv[2] << "'\n";
    return Usage();
  }
  try {
    // argc counts the program name, so build with its three arguments gives 5 and dump with two
    // gives 4; anything else falls through to Usage.
    if (command == "build" && argc == 5) return Build(*schema, argv[3], argv[4]);
    if (command == "dump" && argc == 4) return Dump(*schema, argv[3]);
  } catch (const std::exception& e) {
    std::cerr << "tablegen: " << e.what() << '\n';
    return 1;
  }
  return Usage();
}
