/*
 * Lists the groups, datasets and attributes of a file by walking its hard links depth-first. Each
 * group's hard links are collected on entry and kept in a frame on an explicit stack, with an
 * index to the next one to visit. Object addresses recorded in one visited set decide whether a
 * link leads to something new, which both removes duplicates and ends cycles.
 */
#include "hdf5/tree_walk.h"

#include <unordered_set>

#include "hdf5/attributes.h"
#include "hdf5/handles.h"

namespace kaldex::h5 {

namespace {

struct Member {
    std::string name;
    haddr_t address;
};

// HDF5 calls this once per link. The address in the union is meaningful only for hard links, hence
// the type test first; returning 0 lets the iteration go on.
herr_t collect_hard_link(hid_t, const char* name, const H5L_info_t* info, void* data) {
    if (info->type == H5L_TYPE_HARD) static_cast<std::vector<Member>*>(data)->push_back({name, info->u.address});
    return 0;
}

std::vector<Member> hard_members(hid_t group, const std::string& path) {
    std::vector<Member> members;
    hsize_t position = 0;
    check(H5Literate(group, H5_INDEX_NAME, H5_ITER_INC, &position, collect_hard_link, &members),
          "Unable to list the members of group '/" + path + "'");
    return members;
}

/// One open group on the walk's stack, with the members still to visit.
struct Frame {
    // Owned by the frame and kept open until its members are done, because they are opened
    // relative to it.
    Group group;
    std::string path;
    std::vector<Member> members;
    std::size_t next = 0;
};

haddr_t object_address(hid_t object) {
    H5O_info_t info{};
    check(H5Oget_info2(object, &info, H5O_INFO_BASIC), "Unable to read an object's address");
    return info.addr;
}

// The root's path is empty, so its members get "a" and not "/a".
std::string child_path(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

}  // namespace

FileTree walk_tree(hid_t file) {
    FileTree tree;
    Group root(H5Gopen2(file, "/", H5P_DEFAULT), "Unable to open the root group");
    tree.attributes.insert_or_assign("", read_attributes(root.get()));
    // The root's address is entered up front, so a link from deeper down back to the root is
    // skipped like any other repeat.
    std::unordered_set<haddr_t> visited{object_address(root.get())};
    std::vector<Frame> stack;
    // Listed before the push, since root is moved into the frame there.
    std::vector<Member> root_members = hard_members(root.get(), "");
    stack.push_back({std::move(root), "", std::move(root_members)});

    // An explicit stack rather than recursion: a hostile file may nest groups very deeply.
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.members.size()) {
            stack.pop_back();
            continue;
        }
        // The index advances before the member is examined, so each continue below moves on to the
        // next one.
        const Member member = frame.members[frame.next++];
        // Decided from the link's address without opening the object. If "a/x" and "b/x" are the
        // same dataset, only "a/x" is listed, as "a" is walked first.
        if (!visited.insert(member.address).second) continue;
        const std::string path = child_path(frame.path, member.name);
        Object object(H5Oopen(frame.group.get(), member.name.c_str(), H5P_DEFAULT), "Unable to open '/" + path + "'");
        const H5I_type_t kind = H5Iget_type(object.get());
        if (kind != H5I_GROUP && kind != H5I_DATASET) continue;  // named datatypes hold no data
        tree.attributes.insert_or_assign(path, read_attributes(object.get()));
        if (kind == H5I_DATASET) {
            tree.datasets.push_back(path);
            continue;
        }
        tree.groups.push_back(path);
        Group group(H5Gopen2(frame.group.get(), member.name.c_str(), H5P_DEFAULT),
                    "Unable to open group '/" + path + "'");
        std::vector<Member> members = hard_members(group.get(), path);
        stack.push_back({std::move(group), path, std::move(members)});  // invalidates frame
    }
    return tree;
}

}  // namespace kaldex::h5
