/*
 * Gives the POSIX versions of the platform services. They read the environment with getenv and
 * take the temp folder from TMPDIR. Folders are created parent first, and whole files are read in
 * 64 KiB chunks. One log file is held open for appending and flushed after each write, and files
 * are replaced through a temporary copy and rename. Pauses are retried after signals, the clock is
 * CLOCK_MONOTONIC, and UTF-8 is converted to a code page through iconv, with '?' for characters
 * the target cannot hold. AppendingFile is the only part that keeps state.
 */
#include <errno.h>
#include <iconv.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "printerdata/utf8.h"
#include "sim/platform.h"

namespace velmo::sim {

std::optional<std::string> GetEnv(const char* name) {
  // getenv points into the environment itself, so the value is copied into a string at once.
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string TempFolder() {
  std::string folder = GetEnv("TMPDIR").value_or("");
  // An empty TMPDIR is treated as an unset one.
  if (folder.empty()) folder = "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty folder gives the bare name, a path relative to the working folder.
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool MakeFolder(const std::string& path) {
  struct stat info;
  // An existing path answers on its own: a plain file at the path gives false.
  if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const std::size_t slash = path.find_last_of('/');
  // Parents are created first, e.g. "/a/b/c" recurses to "/a/b", then "/a", and stops at the
  // root's slash (position 0). A failure there is not checked; mkdir below reports it.
  if (slash != std::string::npos && slash > 0) MakeFolder(path.substr(0, slash));
  // EEXIST also covers a folder made by another process between stat and mkdir.
  return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  // Taken at its size in one piece (see the Windows reader); read to its end all the same.
  std::string text;
  struct stat info {};
  // The reserve is only for sizes under 1 GiB; the loop below reads to the end whatever the size
  // was.
  if (fstat(fileno(file), &info) == 0 && info.st_size > 0 && info.st_size < (1 << 30)) {
    text.reserve(static_cast<std::size_t>(info.st_size) + 1);
  }
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  // ferror tells a read error from the end of the file; on an error the partial text is dropped.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return text;
}

bool AppendingFile::Append(const std::string& path, const std::string& text) {
  // A new path closes the old file first, so only one file is open at a time.
  if (file_ && path != path_) Close();
  if (!file_) {
    // Mode "ab" puts each write at the current end of the file, even when other processes append
    // to it too.
    FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) return false;
    file_ = file;
    path_ = path;
  }
  FILE* file = static_cast<FILE*>(file_);
  // Out at once: a reader sees every line as soon as its call has ended.
  return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}

void AppendingFile::Close() {
  // Safe to call twice: the pointer is cleared, and the destructor calls it again.
  if (file_) std::fclose(static_cast<FILE*>(file_));
  file_ = nullptr;
  path_.clear();
}

bool StoreFile(const std::string& path, const std::string& text) {
  // The temporary file sits beside the target, so rename stays on one file system and replaces the
  // target in one step. The process id keeps two processes from sharing the temporary file.
  const std::string temporary = path + ".tmp" + std::to_string(getpid());
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose is checked because buffered data is written at close and can fail there.
  if (std::fclose(file) != 0 || !written) {
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

void SleepMilliseconds(uint32_t ms) {
  struct timespec wait;
  wait.tv_sec = ms / 1000;
  // For example, 1500 ms gives 1 s and 500,000,000 ns.
  wait.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  // nanosleep writes the time left back into `wait`, so an interrupted pause resumes only for the
  // rest of its time.
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

int64_t MonotonicMicroseconds() {
  struct timespec now;
  // 0 when the clock cannot be read.
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void WriteErrorOutput(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

static std::string IconvName(int codePage) {
  switch (codePage) {
    case 936: return "GBK";  // the name the program's own reader uses natively
    case 65001: return "UTF-8";
    case 54936: return "GB18030";
    case 950: return "BIG5";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    // Any other number is passed as "CPn"; when iconv does not know that name, Utf8ToCodePage
    // falls back to keeping only ASCII.
    default: return "CP" + std::to_string(codePage);
  }
}

// The length of the UTF-8 character at `pos` (1 for a byte that starts none).
static std::size_t CharacterLength(const std::string& utf8, std::size_t pos) {
  uint32_t codePoint = 0;
  return std::max<std::size_t>(1, DecodeUtf8(utf8, pos, codePoint));
}

std::string Utf8ToCodePage(const std::string& utf8, int codePage) {
  iconv_t cd = iconv_open(IconvName(codePage).c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // An unknown code page: keep the ASCII, mark the rest.
    std::string out;
    // Each non-ASCII character becomes a single '?', because the index steps over the whole
    // character.
    for (std::size_t i = 0; i < utf8.size(); i += CharacterLength(utf8, i)) {
      const unsigned char c = static_cast<unsigned char>(utf8[i]);
      out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
  }
  std::string out;
  // When the output buffer fills (E2BIG), the converted part is appended and the loop goes on with
  // the same buffer.
  std::vector<char> buffer(utf8.size() * 4 + 16);
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer.data(), buffer.size() - outLeft);
    // Any result other than -1 means all of the input was converted.
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // A character the code page cannot hold (or broken UTF-8): one '?' for it, go on.
    const std::size_t skip = std::min(inLeft, CharacterLength(utf8, static_cast<std::size_t>(in - utf8.data())));
    in += skip;
    inLeft -= skip;
    out += '?';
  }
  iconv_close(cd);
  return out;
}

}  // namespace velmo::sim
