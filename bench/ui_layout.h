#pragma once
// What the program's load puts on its pages, as the floors rebuild it: per page, the
// texts it sets in template controls, and the row labels and value boxes it creates with
// their items, each with the transaction of the load after which the program makes it.
// Read from the running program's windows and its exchange log by the benchmark and handed
// to the floors in a file, so that they make the same controls without sharing any of the
// pages' code.

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velmo::bench {

struct ControlLayout {
  enum Kind { kTemplateText = 0, kLabel = 1, kValueBox = 2 };
  int kind = kTemplateText;
  int page = 0;  // 0 status, 1 system, 2 emulation, 3 vertical correction
  int id = 0;
  RECT rect{};  // in the page's client coordinates (labels and value boxes)
  std::wstring text;
  std::vector<std::wstring> items;
  int selection = -1;
  bool enabled = true;
  // The transaction (its index in the recorded load) after which the program makes the
  // control or sets its text; -1 before the first.
  int after = -1;
};

// A file of UTF-16 text: one control a line, fields separated by U+0001, items by U+0002.
// Printer texts never hold these characters.
inline std::wstring ToText(const std::vector<ControlLayout>& controls) {
  std::wstring out;
  const wchar_t field = 1, item = 2;
  for (const ControlLayout& c : controls) {
    for (int n : {c.kind, c.page, c.id, static_cast<int>(c.rect.left), static_cast<int>(c.rect.top),
                  static_cast<int>(c.rect.right), static_cast<int>(c.rect.bottom), c.selection, c.enabled ? 1 : 0,
                  c.after}) {
      out += std::to_wstring(n);
      out += field;
    }
    out += c.text;
    out += field;
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      if (i) out += item;
      out += c.items[i];
    }
    out += L'\n';
  }
  return out;
}

inline std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) return parts;
    start = end + 1;
  }
}

inline std::vector<ControlLayout> FromText(const std::wstring& text) {
  std::vector<ControlLayout> controls;
  for (const std::wstring& line : Split(text, L'\n')) {
    const std::vector<std::wstring> f = Split(line, 1);
    if (f.size() != 12) continue;
    ControlLayout c;
    c.kind = std::stoi(f[0]);
    c.page = std::stoi(f[1]);
    c.id = std::stoi(f[2]);
    c.rect = {std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[5]), std::stoi(f[6])};
    c.selection = std::stoi(f[7]);
    c.enabled = f[8] == L"1";
    c.after = std::stoi(f[9]);
    c.text = f[10];
    if (!f[11].empty()) c.items = Split(f[11], 2);
    controls.push_back(std::move(c));
  }
  return controls;
}

// The layout file the benchmark wrote (UTF-16 in the machine's byte order).
inline std::vector<ControlLayout> ReadLayoutFile(const wchar_t* path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return FromText(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t)));
}

}  // namespace velmo::bench
