#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvi {

// Full-text search patterns that can never carry FTS5 syntax.
namespace FtsPattern {

// The tokens FTS5's "ascii" tokenizer finds in `utf8` (query mode, default options): the
// longest runs of ASCII letters, ASCII digits and non-ASCII bytes, ASCII letters folded
// to lower case. Every other ASCII character (blanks, quotes, '*', '-', ':', brackets, ...)
// only separates tokens.
std::vector<std::string> asciiTokens(std::string_view utf8);

// The pattern that matches the rows holding every token of `query`, each as a whole token
// anywhere in the indexed columns: the tokens joined by single blanks. None when the query
// has no token, or when a token would not be read as a plain word.
std::optional<std::string> matchingAllTokens(const QString &query);

} // namespace FtsPattern
} // namespace tolvi
