// Stand-in for libFuzzer where the compiler has none: runs every file given and
// every file of the folders given, then mutated copies of them and random inputs
// until the time given by -max_total_time=N (seconds) is spent. Any fault aborts.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

int main(int argc, char** argv) {
  int seconds = 0;  // without a time: only the inputs given
  std::vector<std::string> corpus;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-max_total_time=", 16) == 0) seconds = std::atoi(argv[i] + 16);
    else if (argv[i][0] == '-') continue;  // other libFuzzer options
    else if (std::filesystem::is_directory(argv[i]))
      for (const auto& e : std::filesystem::directory_iterator(argv[i])) corpus.push_back(read(e.path()));
    else
      corpus.push_back(read(argv[i]));
  }
  for (const std::string& c : corpus) LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(c.data()), c.size());
  std::mt19937_64 random(12345);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  const std::string alphabet = "0123456789.,-+()'@nNsSdDtTpP$~`_B*/&=<>~ ANDORNOTUPERINSTRGMACHLFT:\n\r\t[]=\xC3\xA9\xE9";
  while (std::chrono::steady_clock::now() < end) {
    std::string input;
    if (!corpus.empty() && random() % 2) {
      input = corpus[random() % corpus.size()];
      const int edits = 1 + int(random() % 8);
      for (int e = 0; e < edits && !input.empty(); ++e) {
        const size_t at = random() % input.size();
        switch (random() % 3) {
          case 0: input[at] = alphabet[random() % alphabet.size()]; break;
          case 1: input.insert(at, 1, alphabet[random() % alphabet.size()]); break;
          default: input.erase(at, 1); break;
        }
      }
    } else {
      const size_t n = random() % 64;
      for (size_t i = 0; i < n; ++i) input += alphabet[random() % alphabet.size()];
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  return 0;
}
