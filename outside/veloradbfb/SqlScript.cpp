/*
 * Cuts an SQL script into statements in one pass over its characters. Comments are dropped and
 * quoted text is copied whole, so a terminator inside either does not end a statement. What
 * gathers between two terminators is trimmed and either stored with its starting line or, if it is
 * a SET TERM, used to change the terminator for the rest of the script.
 */
#include "SqlScript.h"

#include <cctype>
#include <stdexcept>

namespace {
// Text of nothing but whitespace gives an empty string. The casts are needed because isspace is
// undefined for negative values, which bytes of accented letters can be.
std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// "SET TERM ^ ;" (with whatever the current terminator is) gives "^".
bool parseSetTerm(const std::string& statement, std::string& terminator) {
  const std::string u = upper(statement);
  if (u.rfind("SET", 0) != 0) return false;
  size_t p = 3;
  if (p >= u.size() || !std::isspace(static_cast<unsigned char>(u[p]))) return false;
  while (p < u.size() && std::isspace(static_cast<unsigned char>(u[p]))) ++p;
  if (u.compare(p, 4, "TERM") != 0) return false;
  p += 4;
  if (p >= u.size() || !std::isspace(static_cast<unsigned char>(u[p]))) return false;
  // Cut from the original text and not from the uppercase copy, so a terminator made of letters
  // keeps its case.
  const std::string rest = trim(statement.substr(p));
  if (rest.empty()) return false;
  terminator = rest;
  return true;
}
}  // namespace

std::vector<SqlStatement> SplitSqlScript(const std::string& script) {
  std::vector<SqlStatement> out;
  std::string terminator = ";";
  std::string current;
  int line = 1, startLine = 0;
  size_t i = 0;
  const size_t n = script.size();
  auto emit = [&] {
    const std::string text = trim(current);
    current.clear();
    if (text.empty()) return;
    std::string newTerm;
    if (parseSetTerm(text, newTerm)) {
      terminator = newTerm;
    } else {
      out.push_back({text, startLine});
    }
    startLine = 0;
  };
  while (i < n) {
    const char c = script[i];
    if (startLine == 0 && !std::isspace(static_cast<unsigned char>(c))) startLine = line;
    if (c == '-' && i + 1 < n && script[i + 1] == '-') {  // line comment
      while (i < n && script[i] != '\n') ++i;
      if (trim(current).empty()) startLine = 0;
      continue;
    }
    if (c == '/' && i + 1 < n && script[i + 1] == '*') {  // block comment
      const size_t end = script.find("*/", i + 2);
      if (end == std::string::npos) throw std::runtime_error("comentario sin cerrar en la línea " + std::to_string(line));
      for (size_t k = i; k < end + 2; ++k)
        if (script[k] == '\n') ++line;
      i = end + 2;
      if (trim(current).empty()) startLine = 0;
      current += ' ';
      continue;
    }
    if (c == '\'' || c == '"') {  // string or quoted name; doubled quote escapes
      const int opened = line;
      current += c;
      ++i;
      for (;;) {
        if (i >= n) throw std::runtime_error("texto sin cerrar desde la línea " + std::to_string(opened));
        const char d = script[i++];
        current += d;
        if (d == '\n') ++line;
        if (d == c) {
          // A doubled quote stays in the text: 'it''s' is copied with both quotes and ends at the
          // last one.
          if (i < n && script[i] == c) {
            current += script[i++];
            continue;
          }
          break;
        }
      }
      continue;
    }
    if (script.compare(i, terminator.size(), terminator) == 0) {
      i += terminator.size();
      emit();
      continue;
    }
    if (c == '\n') ++line;
    current += c;
    ++i;
  }
  // The last statement counts even without a terminator after it.
  emit();
  return out;
}
