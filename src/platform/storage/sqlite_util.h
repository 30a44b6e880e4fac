#pragma once
/// @file
/// Statement helpers shared by the preference store and the save-game store (storage only).

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace engine::storage_detail {

/// Binds `text` to parameter `index`. The text must stay alive until the statement is reset.
inline void bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  // A null data pointer would bind SQL NULL; an empty view must bind an empty text.
  sqlite3_bind_text64(stmt, index, text.data() ? text.data() : "", text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

/// Column `column` of the current row as text (empty for NULL).
inline std::string columnText(sqlite3_stmt* stmt, int column) {
  const auto* text = sqlite3_column_text(stmt, column);
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

/// Steps a statement once and leaves it ready for the next use; returns the step's result.
inline int stepOnce(sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc;
}

}  // namespace engine::storage_detail
