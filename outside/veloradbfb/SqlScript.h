#pragma once
// Splits an SQL script into statements the way isql does: ";" ends a
// statement outside strings, quoted names and comments; "SET TERM x ;"
// changes the terminator (procedure and trigger bodies use one).
#include <string>
#include <vector>

struct SqlStatement {
  std::string text;  // without its terminator, trimmed
  int line = 0;      // first line of the statement, from 1
};

// Throws std::runtime_error for an unterminated string or comment.
std::vector<SqlStatement> SplitSqlScript(const std::string& script);
