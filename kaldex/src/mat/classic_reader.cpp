#include "mat/classic_reader.h"

#include <algorithm>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "kaldex/errors.h"
#include "kaldex/paths.h"
#include "mat/classic_layout.h"
#include "mat/classic_values.h"
#include "mat/matio_handles.h"

namespace kaldex::mat {

namespace {

// Compressed files this large inflate their variables on several threads, each with a matio
// handle of its own (matio keeps no shared state per file); results are placed by position.
constexpr std::uint64_t PARALLEL_MIN_BYTES = 16u << 20;
constexpr unsigned MAX_THREADS = 8;

struct ReadVariable {
    std::string name;
    bool global = false;
    Value value;
    std::string error;  // the failure's message, when reading this variable failed
    bool read = false;
};

bool is_meta_name(const std::string& name) { return name.rfind("__", 0) == 0; }

std::string reason(const MatioMessages& messages, const std::string& fallback) {
    return messages.text().empty() ? fallback : messages.text();
}

std::string damage_text(const std::filesystem::path& path, const std::string& reason) {
    return "Cannot read MAT file " + path_text(path) + ": " + reason;
}

void read_one(matvar_t* raw, std::size_t i, const ClassicLayout& layout, ReadVariable& slot) {
    const MatvarOwner owner(raw, MatVarFreer{});
    // matio leaves the name out for the classes it does not decode; the layout walk read it.
    slot.name = raw->name ? raw->name : i < layout.names.size() ? layout.names[i] : "";
    // The one unnamed element MATLAB writes holds the function workspace (subsystem data).
    if (slot.name.empty()) slot.name = "__function_workspace__";
    slot.global = raw->isGlobal != 0;
    slot.value = classic_value(*raw, owner);
    slot.read = true;
}

/// Reads the variables whose position modulo stride is share, passing over the others by their
/// headers (cheap: matio skips compressed data by length). matio returns null both at the end
/// and on failure, so the count from the layout walk tells them apart.
void read_share(const std::filesystem::path& path, const ClassicLayout& layout, std::vector<ReadVariable>& slots,
                std::size_t share, std::size_t stride) noexcept {
    std::size_t i = share;
    try {
        MatioMessages messages(false);
        MatFileHandle file(Mat_Open(path.string().c_str(), MAT_ACC_RDONLY));
        if (!file) {
            slots[share].error = damage_text(path, reason(messages, "matio cannot open it"));
            return;
        }
        for (std::size_t j = 0; j < layout.n_variables; ++j) {
            i = j;
            if (j % stride != share) {
                MatVarHandle skipped(Mat_VarReadNextInfo(file.get()));
                if (!skipped) return;  // this share's later variables stay unread, which fails
                continue;
            }
            matvar_t* raw = Mat_VarReadNext(file.get());
            if (!raw) {
                slots[j].error = damage_text(path, "variable " + std::to_string(j + 1) + ": " +
                                                       reason(messages, "matio cannot read it"));
                return;
            }
            read_one(raw, j, layout, slots[j]);
            if (j >= layout.compressed_spans.size()) continue;  // level 4: nothing is compressed
            if (const auto [offset, nbytes] = layout.compressed_spans[j]; nbytes != 0) {
                if (std::string damage = check_compressed_stream(path, offset, nbytes); !damage.empty())
                    slots[j].error = damage_text(path, "variable " + std::to_string(j + 1) + ": " + damage);
            }
        }
    } catch (const Error& e) {
        slots[i].error = e.what();
    } catch (const std::bad_alloc&) {
        slots[i].error = damage_text(path, "not enough memory for its variables");
    }
}

std::vector<ReadVariable> read_variables(const std::filesystem::path& path, const ClassicLayout& layout) {
    std::vector<ReadVariable> slots(layout.n_variables);
    const MatioMessages hook;  // installs the capture before any worker starts
    std::size_t threads = 1;
    if (layout.n_compressed >= 2 && layout.file_bytes >= PARALLEL_MIN_BYTES)
        threads = std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), MAX_THREADS,
                                         layout.n_variables});
    if (threads == 1) {
        read_share(path, layout, slots, 0, 1);
        return slots;
    }
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t)
        workers.emplace_back(read_share, std::cref(path), std::cref(layout), std::ref(slots), t, threads);
    for (auto& worker : workers) worker.join();
    return slots;
}

}  // namespace

MatFile load_classic(const std::filesystem::path& path) {
    const ClassicLayout layout = check_classic_layout(path);
    std::vector<ReadVariable> slots = read_variables(path, layout);
    MatFile record;
    record.path = path;
    record.format = "classic";
    ValueMap meta_entries;
    List globals;
    for (ReadVariable& slot : slots) {  // the first failure in file order, as one reader would meet it
        if (!slot.error.empty()) fail(ErrorKind::Format, slot.error);
        if (!slot.read) fail_damaged(path, "variable " + std::to_string(&slot - slots.data() + 1) + " cannot be reached");
        if (slot.global) globals.emplace_back(slot.name);
        if (is_meta_name(slot.name)) meta_entries.insert_or_assign(slot.name, std::move(slot.value));
        else record.variables.insert_or_assign(slot.name, std::move(slot.value));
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
