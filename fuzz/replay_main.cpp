// Replays saved inputs of a fuzz target without libFuzzer: every file named, or every file
// of every folder named, once, in name order. Built where libFuzzer is not (the 32-bit
// native build under the sanitizers); a broken invariant aborts the process as it does
// under libFuzzer. A target without an initialiser is started as libFuzzer starts it.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace {

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder that cannot be read whole ends the replay: a listing cut short would replay only
// some of the inputs and still pass.
std::vector<std::string> FilesOf(const std::string& folder) {
  std::vector<std::string> files;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    std::fprintf(stderr, "cannot open the folder %s: %s\n", folder.c_str(), std::strerror(errno));
    std::exit(1);
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0) {
        std::fprintf(stderr, "cannot list the folder %s: %s\n", folder.c_str(), std::strerror(errno));
        std::exit(1);
      }
      break;
    }
    const std::string path = folder + "/" + entry->d_name;
    if (entry->d_name[0] != '.' && !IsFolder(path)) files.push_back(path);
  }
  ::closedir(dir);
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    const std::vector<std::string> files = IsFolder(argv[i]) ? FilesOf(argv[i]) : std::vector<std::string>{argv[i]};
    for (const std::string& file : files) {
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 1;
      }
      const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      std::fprintf(stderr, "replaying %s (%zu bytes)\n", file.c_str(), data.size());
      LLVMFuzzerTestOneInput(data.data(), data.size());
      ++replayed;
    }
  }
  std::fprintf(stderr, "replayed %zu inputs\n", replayed);
  return replayed > 0 ? 0 : 1;
}
