#pragma once
// The value a dataset of any HDF5 tree is loaded as.

#include <hdf5.h>

#include <string>

#include "hdf5/read_data.h"
#include "kaldex/value.h"

namespace kaldex::h5 {

/// Loads the open dataset: date-times when its "kind" starts with "datetime64" or its "units"
/// is "ns since 1970-01-01" (the data taken as 64-bit integers, whatever their stored type);
/// decoded texts in the stored shape when "kind" is "string"; otherwise the data as stored,
/// a zero-dimensional dataset as its single element (a string as its text), an array of
/// strings as a text array. A dataset with a null dataspace gives an absent value. With a
/// budget, what the dataset decodes counts toward the read's totals (as in the next two).
Value read_dataset_value(hid_t dataset, const std::string& path, ReadBudget* budget = nullptr);

/// The data of the open dataset as date-times: 64-bit integers counting nanoseconds since
/// 1970-01-01 (the smallest integer is not-a-time), in the stored shape.
Array read_datetimes(hid_t dataset, const std::string& path, ReadBudget* budget = nullptr);

/// The dataset's elements as texts in the stored shape: strings decoded, anything else in its
/// display form.
Array read_texts(hid_t dataset, const std::string& path, ReadBudget* budget = nullptr);

}  // namespace kaldex::h5
