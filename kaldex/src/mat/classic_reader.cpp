#include "mat/classic_reader.h"

#include <new>
#include <string>
#include <vector>

#include "mat/classic_layout.h"
#include "mat/classic_values.h"
#include "mat/matio_handles.h"

namespace kaldex::mat {

namespace {

bool is_meta_name(const std::string& name) { return name.rfind("__", 0) == 0; }

std::string reason(const MatioMessages& messages, const std::string& fallback) {
    return messages.text().empty() ? fallback : messages.text();
}

/// Reads the expected number of variables; matio returns null both at the end and on failure, so
/// the count from the layout walk tells them apart.
void read_variables(const std::filesystem::path& path, const ClassicLayout& layout, MatFile& record,
                    ValueMap& meta_entries, List& globals) {
    MatioMessages messages;
    MatFileHandle file(Mat_Open(path.string().c_str(), MAT_ACC_RDONLY));
    if (!file) fail_damaged(path, reason(messages, "matio cannot open it"));
    for (std::size_t i = 0; i < layout.n_variables; ++i) {
        matvar_t* raw = Mat_VarReadNext(file.get());
        if (!raw) fail_damaged(path, "variable " + std::to_string(i + 1) + ": " + reason(messages, "matio cannot read it"));
        const MatvarOwner owner(raw, MatVarFreer{});
        // matio leaves the name out for the classes it does not decode; the layout walk read it.
        std::string name = raw->name ? raw->name : i < layout.names.size() ? layout.names[i] : "";
        // The one unnamed element MATLAB writes holds the function workspace (subsystem data).
        if (name.empty()) name = "__function_workspace__";
        if (raw->isGlobal) globals.emplace_back(name);
        Value value = classic_value(*raw, owner);
        if (is_meta_name(name)) meta_entries.insert_or_assign(name, std::move(value));
        else record.variables.insert_or_assign(name, std::move(value));
    }
}

}  // namespace

MatFile load_classic(const std::filesystem::path& path) {
    const ClassicLayout layout = check_classic_layout(path);
    MatFile record;
    record.path = path;
    record.format = "classic";
    ValueMap meta_entries;
    List globals;
    try {
        read_variables(path, layout, record, meta_entries, globals);
    } catch (const std::bad_alloc&) {
        fail_damaged(path, "not enough memory for its variables");
    }
    if (layout.header) {
        record.meta.insert_or_assign("__header__", Value(layout.header->description));
        record.meta.insert_or_assign("__version__", Value(layout.header->version));
        record.meta.insert_or_assign("__globals__", Value(std::move(globals)));
    }
    for (auto& [name, value] : meta_entries) record.meta.insert_or_assign(name, std::move(value));
    return record;
}

}  // namespace kaldex::mat
