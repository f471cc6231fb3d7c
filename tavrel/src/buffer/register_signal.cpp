/*
 * Puts a loaded file's data into the store under the key made from its path, with the store call
 * chosen by the record type.
 */
#include "buffer/register_signal.h"

#include "kaldex/store.h"

namespace tavrel {

void register_signal(const LoadedSignal& loaded) {
    const std::string key = signal_store_key(loaded.path);
    std::visit(
        [&](const auto& record) {
            using R = std::decay_t<decltype(record)>;
            // Chosen at compile time, so each record type compiles only its own branch.
            if constexpr (std::is_same_v<R, kaldex::ParquetDataFile> || std::is_same_v<R, kaldex::CsvDataFile>)
                kaldex::register_table(loaded.path, key, record.variables);
            else kaldex::register_entry(key, kaldex::store_entry(record));
        },
        loaded.data);
}

}  // namespace tavrel
