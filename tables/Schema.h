#pragma once
// Column lists of every table, in file order. The row classes, the table exporter and its
// dump all expand these lists, so a table's columns are defined once, here.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace LocalModels {

enum class ColumnKind { Int, Short, Long, Bool, Float, Double, Date, String };

// C++ type of a column's value in the row classes.
template <ColumnKind K> struct ColumnType;
template <> struct ColumnType<ColumnKind::Int> { using type = std::int32_t; };
template <> struct ColumnType<ColumnKind::Short> { using type = std::int16_t; };
template <> struct ColumnType<ColumnKind::Long> { using type = std::int64_t; };
template <> struct ColumnType<ColumnKind::Bool> { using type = bool; };
template <> struct ColumnType<ColumnKind::Float> { using type = float; };
template <> struct ColumnType<ColumnKind::Double> { using type = double; };
template <> struct ColumnType<ColumnKind::Date> { using type = std::int64_t; };  // ticks
template <> struct ColumnType<ColumnKind::String> { using type = std::string; };

struct Column {
  std::string_view name;
  ColumnKind kind;
};

struct TableSchema {
  std::string_view table;  // row class name
  std::span<const Column> columns;
};

// X(name, kind) for each column.
#define SF_LEVEL_MAP_COLUMNS(X) X(ID, Int) X(maps, String) X(Flashrun, Int)
#define SF_LEVEL_MAPITEM_COLUMNS(X) X(ID, Int) X(maps, String)
#define SF_LEVEL_INF_COLUMNS(X) X(ID, Int) X(maps, String)
#define SF_MAT_MAP_COLUMNS(X) X(ID, Int) X(hit, Int) X(group, String) X(reward, Int) X(time, Float)
#define SF_MAT_ITEM_COLUMNS(X)                                                                  \
  X(ID, Int) X(cube, String) X(role, String) X(enemy, String) X(camera, String) X(lastenemy, String) \
      X(lastcube, String)

namespace schema {
#define SF_SCHEMA_COLUMN(name, kind) Column{#name, ColumnKind::kind},
inline constexpr Column kLevel_Map[] = {SF_LEVEL_MAP_COLUMNS(SF_SCHEMA_COLUMN)};
inline constexpr Column kLevel_MapItem[] = {SF_LEVEL_MAPITEM_COLUMNS(SF_SCHEMA_COLUMN)};
inline constexpr Column kLevel_Inf[] = {SF_LEVEL_INF_COLUMNS(SF_SCHEMA_COLUMN)};
inline constexpr Column kMat_Map[] = {SF_MAT_MAP_COLUMNS(SF_SCHEMA_COLUMN)};
inline constexpr Column kMat_Item[] = {SF_MAT_ITEM_COLUMNS(SF_SCHEMA_COLUMN)};
#undef SF_SCHEMA_COLUMN
}  // namespace schema

inline constexpr std::array<TableSchema, 5> kTableSchemas = {{
    {"Level_Map", schema::kLevel_Map},
    {"Level_MapItem", schema::kLevel_MapItem},
    {"Level_Inf", schema::kLevel_Inf},
    {"Mat_Map", schema::kMat_Map},
    {"Mat_Item", schema::kMat_Item},
}};

// The schema of a row class by name, or nullptr.
inline const TableSchema* FindSchema(std::string_view table) {
  for (const auto& s : kTableSchemas) {
    if (s.table == table) return &s;
  }
  return nullptr;
}

}  // namespace LocalModels
