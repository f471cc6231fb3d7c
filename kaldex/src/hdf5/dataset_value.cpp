/*
 * Turns an open dataset into a Kaldex value, choosing the form from its "kind" and "units"
 * attributes. The data come from read_array, which gets the caller's budget through the
 * DataSource, and the code here then relabels or converts the result. An empty optional stands for
 * a dataset without data, and each function gives its own answer to it.
 */
#include "hdf5/dataset_value.h"

#include <optional>

#include "hdf5/attributes.h"
#include "hdf5/read_data.h"
#include "kaldex/format.h"

namespace kaldex::h5 {

namespace {

constexpr const char* DATETIME_UNITS = "ns since 1970-01-01";

bool starts_with(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Only the first element decides: a generic array that starts with a text is returned unchanged,
// whatever follows. Everything else, an empty array included, is rebuilt one element at a time
// from its display form.
Array as_texts(const Array& stored) {
    if (is_generic(stored.dtype()) && stored.size() > 0 && stored.at(0).is_text()) return stored;
    TextVectorBuilder texts;
    texts.reserve(stored.size(), 0);
    for (std::size_t i = 0; i < stored.size(); ++i) texts.push(display_element(stored, i));
    return texts.finish(DType::Object, stored.shape());
}

}  // namespace

Array read_datetimes(hid_t dataset, const std::string& path, ReadBudget* budget) {
    const DataSource source = DataSource::dataset(dataset, path, budget);
    const Dataspace space = source.space();
    const std::optional<Shape> shape = dataspace_shape(space.get());
    if (!shape) return Array::datetimes({});
    const Datatype type = source.type();
    if (H5Tget_class(type.get()) != H5T_INTEGER && H5Tget_class(type.get()) != H5T_FLOAT)
        fail(ErrorKind::Format, "The " + source.label() + " holds date-times but does not store numbers");
    // Read as int64 through the common reader (it guards the size), then relabel as date-times.
    const std::optional<Array> stored = read_array(source);
    const Array& numbers = *stored;
    // These are already 64-bit integers, so the same store goes on under the new type without a
    // pass over the elements.
    if (numbers.dtype() == DType::Int64) return Array::from_store(DType::DateTime, numbers.shape(), numbers.store());
    std::vector<std::int64_t> ns(numbers.size());
    for (std::size_t i = 0; i < ns.size(); ++i) {
        const Value v = numbers.at(i);
        // Integers bypass double, which is exact only to 53 bits and would round nanosecond counts
        // near 1.7e18. Other numbers lose their fraction: 2.75 becomes 2.
        ns[i] = v.kind() == ValueKind::Int ? v.as_int() : static_cast<std::int64_t>(v.to_double());
    }
    return Array::datetimes(std::move(ns), numbers.shape());
}

Array read_texts(hid_t dataset, const std::string& path, ReadBudget* budget) {
    const std::optional<Array> stored = read_array(DataSource::dataset(dataset, path, budget));
    if (!stored) return TextVectorBuilder().finish(DType::Object);
    return as_texts(*stored);
}

Value read_dataset_value(hid_t dataset, const std::string& path, ReadBudget* budget) {
    const std::string kind = attribute_text(dataset, "kind").value_or("");
    const std::string units = attribute_text(dataset, "units").value_or("");
    // Either attribute is enough, and this test comes first, so a dataset of kind "string" with
    // these units is still read as date-times.
    if (starts_with(kind, "datetime64") || units == DATETIME_UNITS) {
        const Array times = read_datetimes(dataset, path, budget);
        if (times.ndim() == 0) return Value(DateTime{times.values<std::int64_t>()[0]});
        return Value(times);
    }
    if (kind == "string") return Value(read_texts(dataset, path, budget));
    const std::optional<Array> stored = read_array(DataSource::dataset(dataset, path, budget));
    if (!stored) return Value();
    if (stored->ndim() == 0) return stored->at(0);
    return Value(*stored);
}

}  // namespace kaldex::h5
