#include "mat/classic_reader.h"

#include <fcntl.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "common/input_file.h"
#include "common/parallel_for.h"
#include "kaldex/errors.h"
#include "kaldex/paths.h"
#include "mat/classic_direct.h"
#include "mat/classic_layout.h"
#include "mat/classic_values.h"
#include "mat/element_check.h"
#include "mat/matio_handles.h"

namespace kaldex::mat {

namespace {

// Files this large read their variables on several threads, each with a file stream and, when
// its share holds classes that matio decodes, a matio handle of its own (matio keeps no shared
// state per file); results are placed by position. Compressed variables inflate in parallel;
// plain ones are copied into fresh memory, which costs the kernel as much.
constexpr std::uint64_t PARALLEL_MIN_BYTES = 16u << 20;
constexpr std::size_t MAX_THREADS = 8;

struct ReadVariable {
    std::string name;
    bool global = false;
    Value value;
    std::exception_ptr error;  // why reading this variable failed
    bool read = false;
};

bool is_meta_name(const std::string& name) {
    return name.rfind("__", 0) == 0;
}

std::string reason(const MatioMessages& messages, const std::string& fallback) {
    return messages.text().empty() ? fallback : messages.text();
}

std::exception_ptr damage(const std::filesystem::path& path, const std::string& reason) {
    return std::make_exception_ptr(Error(ErrorKind::Format, "Cannot read MAT file " + path_text(path) + ": " + reason));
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

bool read_by_us(const ClassicLayout& layout, std::size_t i, NumericDecoder decoder) {
    return decoder == NumericDecoder::Ours && i < layout.places.size() && layout.places[i].plain_numeric;
}

void read_ourselves(std::ifstream& in, int fd, const std::filesystem::path& path, const ClassicLayout& layout,
                    std::size_t i, InflateBudget& budget, ReadVariable& slot) {
    try {
        DirectVariable variable = read_plain_numeric(in, fd, layout.places[i], layout.swapped, budget);
        slot.name = variable.name.empty() ? "__function_workspace__" : std::move(variable.name);
        slot.global = variable.global;
        slot.value = std::move(variable.value);
        slot.read = true;
    } catch (const ElementDamage& wrong) {
        slot.error = damage(path, "variable " + std::to_string(i + 1) + ": " + wrong.what());
    }
}

/// Reads the variables whose position modulo stride is share, passing over the others by their
/// headers (cheap: matio skips the data by length). matio returns null both at the end
/// and on failure, so the count from the layout walk tells them apart. A failure is kept in the
/// slot of the variable being read, so that the first in file order is the one reported. Plain
/// numeric variables are read by us; a share of nothing else never opens matio.
void read_share(const std::filesystem::path& path, const ClassicLayout& layout, std::vector<ReadVariable>& slots,
                std::size_t share, std::size_t stride, NumericDecoder decoder, InflateBudget& budget) {
    std::size_t i = share;
    try {
        bool needs_matio = false;
        for (std::size_t j = share; j < layout.n_variables; j += stride) needs_matio |= !read_by_us(layout, j, decoder);
        std::ifstream in(path, std::ios::binary);
        // The samples themselves go through the contiguous fill, which reads by descriptor.
        const detail::FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        MatioMessages messages(false);
        MatFileHandle file(needs_matio ? Mat_Open(path.string().c_str(), MAT_ACC_RDONLY) : nullptr);
        if (needs_matio && !file) {
            slots[share].error = damage(path, reason(messages, "matio cannot open it"));
            return;
        }
        if (!in) {
            slots[share].error = damage(path, "cannot open it again");
            return;
        }
        for (std::size_t j = 0; j < layout.n_variables; ++j) {
            i = j;
            const bool ours = read_by_us(layout, j, decoder);
            if (ours && j % stride == share) read_ourselves(in, fd.get(), path, layout, j, budget, slots[j]);
            if (!file) continue;
            if (ours || j % stride != share) {
                MatVarHandle skipped(Mat_VarReadNextInfo(file.get()));
                if (!skipped) return;  // this share's later variables stay unread, which fails
                continue;
            }
            matvar_t* raw = Mat_VarReadNext(file.get());
            if (!raw) {
                slots[j].error =
                    damage(path, "variable " + std::to_string(j + 1) + ": " + reason(messages, "matio cannot read it"));
                return;
            }
            read_one(raw, j, layout, slots[j]);
            if (j >= layout.places.size()) continue;  // level 4: nothing is compressed
            if (const ElementPlace& place = layout.places[j]; place.compressed) {
                if (std::string wrong = check_compressed_stream(path, place.offset, place.nbytes); !wrong.empty())
                    slots[j].error = damage(path, "variable " + std::to_string(j + 1) + ": " + wrong);
            }
        }
    } catch (...) {
        slots[i].error = std::current_exception();
    }
}

std::vector<ReadVariable> read_variables(const std::filesystem::path& path, const ClassicLayout& layout,
                                         NumericDecoder decoder) {
    std::vector<ReadVariable> slots(layout.n_variables);
    if (slots.empty()) return slots;
    const MatioMessages hook;  // installs the capture before any worker starts
    const bool parallel = layout.n_variables >= 2 && layout.file_bytes >= PARALLEL_MIN_BYTES;
    const std::size_t shares =
        parallel ? std::min({detail::worker_count(), MAX_THREADS, layout.n_variables}) : std::size_t{1};
    std::uint64_t ours = 0;
    for (const ElementPlace& place : layout.places) ours += place.plain_numeric ? place.nbytes : 0;
    InflateBudget budget(ours);
    detail::parallel_for(
        shares, [&](std::size_t share) { read_share(path, layout, slots, share, shares, decoder, budget); }, shares);
    return slots;
}

}  // namespace

MatFile load_classic(const std::filesystem::path& path, NumericDecoder decoder) {
    const ClassicLayout layout = check_classic_layout(path);
    std::vector<ReadVariable> slots = read_variables(path, layout, decoder);
    MatFile record;
    record.path = path;
    record.format = "classic";
    ValueMap meta_entries;
    List globals;
    for (ReadVariable& slot : slots) {  // the first failure in file order, as one reader would meet it
        if (slot.error) std::rethrow_exception(slot.error);
        if (!slot.read)
            fail_damaged(path, "variable " + std::to_string(&slot - slots.data() + 1) + " cannot be reached");
        if (slot.global) globals.emplace_back(slot.name);
        if (is_meta_name(slot.name))
            meta_entries.insert_or_assign(slot.name, std::move(slot.value));
        else
            record.variables.insert_or_assign(slot.name, std::move(slot.value));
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
