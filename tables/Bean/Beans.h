#pragma once
// The five row classes. Columns, accessors and decoders come from the lists in Schema.h.
#include <memory>
#include <string>
#include <utility>

#include "tables/LocalBean.h"
#include "tables/Schema.h"

namespace LocalModels {

// Reads one column of kind K at the row's cursor.
template <ColumnKind K>
typename ColumnType<K>::type ReadColumn(LocalBean& bean) {
  if constexpr (K == ColumnKind::Int) return bean.readInt();
  else if constexpr (K == ColumnKind::Short) return bean.readShort();
  else if constexpr (K == ColumnKind::Long) return bean.readLong();
  else if constexpr (K == ColumnKind::Bool) return bean.readBool();
  else if constexpr (K == ColumnKind::Float) return bean.readFloat();
  else if constexpr (K == ColumnKind::Double) return bean.readDouble();
  else if constexpr (K == ColumnKind::Date) return bean.readDate();
  else return bean.readLocalString();
}

#define SF_BEAN_ACCESSORS(name, kind)                                                             \
  const ColumnType<ColumnKind::kind>::type& name() const { return name##_; }                      \
  void Set##name(ColumnType<ColumnKind::kind>::type value) { name##_ = std::move(value); }
#define SF_BEAN_FIELD(name, kind) ColumnType<ColumnKind::kind>::type name##_{};
#define SF_BEAN_READ(name, kind) \
  column_ = #name;               \
  name##_ = ReadColumn<ColumnKind::kind>(*this);

// A row class named `cls` with the columns of `COLUMNS` and the `EXTRA` public members.
#define SF_DECLARE_BEAN(cls, COLUMNS, EXTRA)                                                \
  class cls final : public LocalBean {                                                 \
   public:                                                                             \
    COLUMNS(SF_BEAN_ACCESSORS)                                                         \
    EXTRA                                                                              \
    std::string GetFilename() override;                                                \
    std::unique_ptr<LocalBean> createBean() override { return std::make_unique<cls>(); } \
                                                                                       \
   protected:                                                                          \
    bool readImpl() override {                                                         \
      COLUMNS(SF_BEAN_READ)                                                            \
      return true;                                                                     \
    }                                                                                  \
                                                                                       \
   private:                                                                            \
    COLUMNS(SF_BEAN_FIELD)                                                             \
  };

namespace Bean {

// One level: its slot ids in track order and the seconds added to its time limit.
SF_DECLARE_BEAN(Level_Map, SF_LEVEL_MAP_COLUMNS, )
// One slot kind: the segment ids one of which is drawn each time the slot is laid.
SF_DECLARE_BEAN(Level_MapItem, SF_LEVEL_MAPITEM_COLUMNS, )
// One entry of the infinite mode's slot cycle (first element of maps is a slot id).
SF_DECLARE_BEAN(Level_Inf, SF_LEVEL_INF_COLUMNS, )
// One colour step: from hit score `hit` on, one of the Mat_Item ids of `group`.
SF_DECLARE_BEAN(Mat_Map, SF_MAT_MAP_COLUMNS, static const std::string data_file;)
// One material set and background colour.
SF_DECLARE_BEAN(Mat_Item, SF_MAT_ITEM_COLUMNS, static const std::string data_file;)

}  // namespace Bean
}  // namespace LocalModels
