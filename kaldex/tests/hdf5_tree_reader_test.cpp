// The quantity-tree reader on files written by h5py: element types, filters, attributes,
// walk order, links, selection and the store entry.
#include <gtest/gtest.h>

#include "hdf5_test_support.h"
#include "kaldex/hdf5.h"
#include "kaldex/store.h"

namespace kaldex {
namespace {

using testing::hdf5_fixture;
using testing::message_of;

// Reads fixture files and compares what read_hdf5_quantities returns, as display text, dtype
// names, shapes, paths and metadata, with values written out in the tests. Tests that need a whole
// file with its data go through read_tree; those on selection, listing and the store call the
// reader themselves. Display text carries no element type and shows arrays flat, so dtype and
// shape are checked separately where they matter. The DATA_VECTORS store is shared by the whole
// process, so a test that inspects it clears it first.
Hdf5Contents read_tree(const std::string& name) {
    return read_hdf5_quantities(hdf5_fixture(name), std::nullopt, false);
}

// One row of expectations for a path in types.h5. An empty dtype marks a value that must not be an
// array, and its shape is then left unchecked.
struct TypeCase {
    const char* path;
    const char* dtype;  // "" for plain scalars
    const char* shape;
    const char* shown;
};

TEST(Hdf5TreeReader, ReadsEveryElementTypeAsStored) {
    const Hdf5Contents c = read_tree("types.h5");
    // Integer rows hold the limits of their type, so a wrong width or sign shows at once. The
    // float16 row prints 65500.0 for 65504: neighbours there lie 32 apart, so the shorter digits
    // still name the same value. The bytes EF BF BD are U+FFFD, which stands in for invalid UTF-8.
    // An enum comes back as its underlying integer, and big-endian data under the ordinary float64
    // name.
    const TypeCase cases[] = {
        {"int/i1", "int8", "(3,)", "[-128, 0, 127]"},
        {"int/i2", "int16", "(3,)", "[-32768, 0, 32767]"},
        {"int/i4", "int32", "(3,)", "[-2147483648, 0, 2147483647]"},
        {"int/i8", "int64", "(3,)", "[-9223372036854775808, 0, 9223372036854775807]"},
        {"int/u1", "uint8", "(3,)", "[0, 0, 255]"},
        {"int/u2", "uint16", "(3,)", "[0, 0, 65535]"},
        {"int/u4", "uint32", "(3,)", "[0, 0, 4294967295]"},
        {"int/u8", "uint64", "(3,)", "[0, 0, 18446744073709551615]"},
        {"float/f2", "float16", "(3,)", "[0.5, -2.0, 65500.0]"},
        {"float/f4", "float32", "(3,)", "[0.1, -2.5, inf]"},
        {"float/f8", "float64", "(3,)", "[0.1, nan, -inf]"},
        {"float/f8_big_endian", "float64", "(2,)", "[1.5, 2.5]"},
        {"complex/c8", "complex64", "(2,)", "[(1+2j), (-0-0.5j)]"},
        {"complex/c16", "complex128", "(2,)", "[(3-4j), (0.25+0j)]"},
        {"bool", "bool", "(3,)", "[True, False, True]"},
        {"enum", "uint8", "(2,)", "[7, 0]"},
        {"text/fixed_ascii", "object", "(3,)", "['ab', 'cde', '']"},
        {"text/fixed_utf8", "object", "(2,)", "['é', 'z']"},
        {"text/vlen_ascii", "object", "(2,)", "['alpha', 'be']"},
        {"text/vlen_utf8", "object", "(2,)", "['grüß', '日本']"},
        {"text/vlen_invalid", "object", "(2,)", "['ok', 'bad\xEF\xBF\xBD!']"},
        {"text/2d", "object", "(2, 2)", "['a', 'b', 'c', 'd']"},
        {"compound", "object", "(2,)", "[{'id': 1, 'gain': 0.5, 'tag': 'ab'}, {'id': 2, 'gain': -1.0, 'tag': 'cd'}]"},
        {"matrix", "int16", "(2, 3)", "[0, 1, 2, 3, 4, 5]"},
        {"empty", "float64", "(0,)", "[]"},
        {"scalar/real", "", "", "2.5"},
        {"scalar/int", "", "", "-7"},
        {"scalar/text", "", "", "'hello'"},
        {"scalar/bytes", "", "", "'raw'"},
        {"null", "", "", "None"},
    };
    for (const TypeCase& t : cases) {
        SCOPED_TRACE(t.path);
        const Value& v = c.get(t.path);
        EXPECT_EQ(display(v), t.shown);
        // Plain scalars stop here, because the checks below call as_array().
        if (*t.dtype == '\0') {
            EXPECT_FALSE(v.is_array());
            continue;
        }
        ASSERT_TRUE(v.is_array());
        EXPECT_EQ(v.as_array().dtype_name(), t.dtype);
        EXPECT_EQ(shape_form(v.as_array().shape()), t.shape);
    }
}

// References come back as raw bytes, one Bytes value of eight bytes per element, and are not
// resolved to the objects they point at.
TEST(Hdf5TreeReader, KeepsReferencesAsTheirStoredBytes) {
    const Hdf5Contents c = read_tree("types.h5");
    const Value& refs = c.get("refs");
    ASSERT_TRUE(refs.is_array());
    ASSERT_EQ(refs.as_array().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const Value ref = refs.as_array().at(i);
        ASSERT_EQ(ref.kind(), ValueKind::Bytes);
        EXPECT_EQ(ref.as_bytes().data.size(), 8u);  // an object address, never followed
    }
    // The two references must differ, so a reader that repeats the first element's bytes fails
    // here.
    EXPECT_NE(refs.as_array().at(0), refs.as_array().at(1));
}

TEST(Hdf5TreeReader, DecodesEveryFilterPipeline) {
    const Hdf5Contents c = read_tree("filters.h5");
    std::vector<double> halves(1000);
    std::vector<std::int32_t> ints(1000);
    // Both sequences follow from the index: halves run from 0 to 499.5 and ints from -500 to 499,
    // so a misplaced chunk or unshuffled byte changes some element.
    for (int i = 0; i < 1000; ++i) {
        halves[static_cast<std::size_t>(i)] = i * 0.5;
        ints[static_cast<std::size_t>(i)] = i - 500;
    }
    for (const char* name : {"deflate", "shuffle", "fletcher32"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(c.get(name).as_array(), Array::from_doubles(halves));
    }
    EXPECT_EQ(c.get("szip").as_array(), Array::from_vector(DType::Int32, ints));
    // The same 1000 values in row-major order: element (3, 7) is number 307 and must be 153.5.
    // Chunks copied to the wrong row or column would break this.
    EXPECT_EQ(c.get("chunked_2d").as_array(), Array::from_doubles(halves, Shape{10, 100}));
}

TEST(Hdf5TreeReader, DecodesAttributesOfEveryKindInNameOrder) {
    const Hdf5Contents c = read_tree("attributes.h5");
    // The root's attributes sit under the empty path. A one-element array stays an array, [5.5],
    // while a scalar such as 'real' shows without brackets.
    EXPECT_EQ(
        display(Value(Struct(c.attributes.at("")))),
        "{'bytes': 'raw', 'complex': (1-1j), 'empty': None, 'fixed_utf8': 'é', 'flag': True, 'int': -3, "
        "'ints': [1, 2, 3], 'one_element': [5.5], 'real': 0.25, 'text': 'grüß', 'texts': ['a', 'bé'], 'uint': 9}");
    const ValueMap& group = c.attributes.at("group");
    EXPECT_EQ(group.keys(), (std::vector<std::string>{"record", "ref"}));
    EXPECT_EQ(display(group.at("record")), "{'a': 1, 'b': 2.0}");
    EXPECT_EQ(group.at("ref").kind(), ValueKind::Bytes);
    EXPECT_EQ(display(Value(Struct(c.attributes.at("group/data")))), "{'gain': 1.5, 'units': 'V'}");
    // The root attributes appear twice, in the attributes map and as a Struct in meta, and the two
    // must agree.
    EXPECT_EQ(c.meta.at("root_attributes"), Value(Struct(c.attributes.at(""))));
}

// Soft and external links must leave no trace in datasets, groups or attributes, and an object is
// listed once, so links.h5 yields just data/x and its group.
TEST(Hdf5TreeReader, WalksInNameOrderAndFollowsOnlyHardLinksOnce) {
    const Hdf5Contents order = read_tree("order.h5");
    EXPECT_EQ(order.dataset_names(), (std::vector<std::string>{"plain/alpha", "plain/mid", "plain/zeta",
                                                               "variables/alpha", "variables/mid", "variables/zeta"}));
    const Hdf5Contents links = read_tree("links.h5");
    EXPECT_EQ(links.dataset_names(), std::vector<std::string>{"data/x"});
    EXPECT_EQ(links.groups, std::vector<std::string>{"data"});
    EXPECT_EQ(links.meta.at("n_groups"), Value(1u));
    EXPECT_FALSE(links.attributes.contains("soft"));
    EXPECT_FALSE(links.attributes.contains("external"));
}

TEST(Hdf5TreeReader, ReadsGroupsNestedFortyDeep) {
    const Hdf5Contents c = read_tree("deep.h5");
    ASSERT_EQ(c.n_quantities(), 1u);
    EXPECT_EQ(c.groups.size(), 40u);
    // A bare leaf name is enough to find the dataset below all forty groups.
    EXPECT_EQ(display(c.get("leaf")), "[1, 2, 3]");
}

TEST(Hdf5TreeReader, StoreEntryUsesUniqueLeafNamesAndLookupRejectsAmbiguity) {
    clear_data_vectors();
    const Hdf5Contents c = read_hdf5_quantities(hdf5_fixture("tree.h5"), std::vector<std::string>{"a/x", "b/x", "b/y"});
    EXPECT_EQ(c.dataset_names(), (std::vector<std::string>{"a/x", "b/x", "b/y"}));
    // The store entry is keyed by the file's stem. There 'y' is shortened because one path ends in
    // it, while a/x and b/x share the leaf 'x' and keep their full paths.
    EXPECT_EQ(DATA_VECTORS().at("tree").keys(), (std::vector<std::string>{"a/x", "b/x", "y"}));
    EXPECT_EQ(display(c.get("y")), "[5.0, 6.0, 7.0]");
    EXPECT_EQ(display(c.get("/b/y")), "[5.0, 6.0, 7.0]");
    // An ambiguous leaf gives the same error as an absent one, with the full paths to choose from.
    EXPECT_EQ(message_of([&] { c.get("x"); }), "Quantity 'x' not found. Available paths: ['a/x', 'b/x', 'b/y']");
    clear_data_vectors();
}

TEST(Hdf5TreeReader, SelectsByPathOrUniqueLeafAndReportsTheRest) {
    const auto path = hdf5_fixture("tree.h5");
    // A selection may mix full paths, with or without a leading slash, and unique leaves; the
    // results are named by full path.
    const Hdf5Contents c = read_hdf5_quantities(path, std::vector<std::string>{"/b/x", "y"}, false);
    EXPECT_EQ(c.dataset_names(), (std::vector<std::string>{"b/x", "b/y"}));
    // One bad name fails the whole request. 'x' matches two paths and 'nope' none, so both are
    // reported in the order asked, while 'y' resolves and is left out of the message.
    EXPECT_EQ(message_of([&] {
                  read_hdf5_quantities(path, std::vector<std::string>{"x", "nope", "y"}, false);
              }),
              "Requested quantities not found or ambiguous: ['x', 'nope']. Available paths: "
              "['a/x', 'b/x', 'b/y', 'no_data', 'times']");
    EXPECT_EQ(display(get_hdf5_quantity("/a/x", path)), "[1.0, 2.0]");
}

TEST(Hdf5TreeReader, ReadsNanosecondUnitsAsDateTimes) {
    const Value times = read_tree("tree.h5").get("times");
    EXPECT_EQ(times.as_array().dtype_name(), "datetime64[ns]");
    // The second time is 1500000000 seconds after the epoch, and the missing one shows as NaT.
    EXPECT_EQ(display(times), "[1970-01-01T00:00:00.000000000, 2017-07-14T02:40:00.000000000, NaT]");
}

TEST(Hdf5TreeReader, WithoutDataListsEveryQuantityAbsentAndRegistersNothing) {
    clear_data_vectors();
    // The last argument turns data loading off. The third is true here, yet the store must stay
    // empty, since there are no values to register.
    const Hdf5Contents c = read_hdf5_quantities(hdf5_fixture("tree.h5"), std::nullopt, true, std::nullopt, false);
    EXPECT_EQ(c.n_quantities(), 5u);
    for (const auto& entry : c.quantities) EXPECT_TRUE(entry.second.is_absent()) << entry.first;
    EXPECT_TRUE(DATA_VECTORS().empty());
    EXPECT_EQ(c.meta.at("n_datasets"), Value(5u));
    // n_loaded counts the listed quantities, so it is 5 even though each value is absent.
    EXPECT_EQ(c.meta.at("n_loaded"), Value(5u));
    // The group 'nothing' is listed although no dataset path lies under it.
    EXPECT_EQ(c.groups, (std::vector<std::string>{"a", "b", "nothing"}));
}

TEST(Hdf5TreeReader, EmptyFileGivesAnEmptyRecord) {
    const Hdf5Contents c = read_tree("empty.h5");
    EXPECT_EQ(c.n_quantities(), 0u);
    EXPECT_EQ(c.meta.at("n_groups"), Value(0u));
    EXPECT_EQ(c.meta.at("n_datasets"), Value(0u));
    // The root has an entry even when it carries no attributes, so looking up the empty path works
    // on an empty file.
    EXPECT_TRUE(c.attributes.at("").empty());
}

TEST(Hdf5TreeReader, ReadsTableLayoutFilesAsTrees) {
    const Hdf5Contents c = read_tree("table.h5");
    // Read as a tree, variable_names is an ordinary dataset beside the variables, and the names
    // are those stored in the file, such as a_b_2.
    EXPECT_EQ(c.dataset_names(),
              (std::vector<std::string>{"variable_names", "variables/a_b", "variables/a_b_2", "variables/flag",
                                        "variables/label", "variables/when", "variables/z"}));
    EXPECT_EQ(c.get("when").as_array().dtype_name(), "datetime64[ns]");
}

TEST(Hdf5TreeReader, ListsQuantitiesWithShapeTypeAndAttributes) {
    const auto path = hdf5_fixture("tree.h5");
    EXPECT_EQ(list_hdf5_quantities(path), (std::vector<std::string>{"a/x", "b/x", "b/y", "no_data", "times"}));
    const std::vector<Hdf5QuantityInfo> info = list_hdf5_quantities_info(path);
    // Stops the test before info[4] is read if the list is shorter. The entries follow the order
    // of the paths above, so index 1 is b/x and index 4 is times.
    ASSERT_EQ(info.size(), 5u);
    EXPECT_EQ(info[1].path, "b/x");
    EXPECT_EQ(info[1].shape, Shape{2});
    EXPECT_EQ(info[1].dtype, "int16");
    EXPECT_EQ(display(Value(Struct(info[4].attrs))), "{'units': 'ns since 1970-01-01'}");
}

}  // namespace
}  // namespace kaldex
