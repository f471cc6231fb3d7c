#include "signals/isolated_read.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "kaldex/errors.h"
#include "kaldex/file_range.h"
#include "kaldex/paths.h"
#include "signals/record_wire.h"

extern char** environ;

namespace tavrel {

namespace fs = std::filesystem;

namespace {

// The reader answers on this descriptor; 0-2 are /dev/null, nothing else is open.
constexpr int ANSWER_FD = 3;
constexpr std::uint32_t ANSWER_MAGIC = 0x54565244;
// How often a waiting read looks at its stop token.
constexpr int STOP_POLL_MS = 20;

/// What the reader sends, with the image's descriptor attached.
struct AnswerHeader {
    std::uint32_t magic = ANSWER_MAGIC;
    std::uint32_t reserved = 0;
    std::uint64_t blob_offset = 0;
    std::uint64_t blob_size = 0;
};

class Fd {
  public:
    explicit Fd(int fd = -1) noexcept : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    ~Fd() { reset(); }
    int get() const noexcept { return fd_; }
    int release() noexcept { return std::exchange(fd_, -1); }
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

[[noreturn]] void system_failure(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

/// A started reader; it is killed and reaped when this goes, whatever state it is in, so a
/// reader that hangs or has already answered never outlives its read nor stays a zombie.
class ReaderProcess {
  public:
    explicit ReaderProcess(pid_t pid) noexcept : pid_(pid) {}
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;
    /// Ends the reader now; its exit (unmapping what it read) goes on while the answer is taken.
    void end() noexcept { kill(pid_, SIGKILL); }
    ~ReaderProcess() {
        end();
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    }

  private:
    pid_t pid_;
};

class SpawnActions {
  public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    posix_spawn_file_actions_t* get() noexcept { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
  public:
    SpawnAttributes() { posix_spawnattr_init(&attr_); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
    posix_spawnattr_t* get() noexcept { return &attr_; }

  private:
    posix_spawnattr_t attr_;
};

/// Starts the reader on path with child_end as its answer descriptor and nothing else inherited.
pid_t start_reader(const fs::path& program, const fs::path& path, int child_end) {
    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    // Standard output and error too: whatever a library says while it fails on a damaged file
    // (or a sanitizer about it) is not the program's to print; the failure is the one message.
    posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), child_end, ANSWER_FD);
    posix_spawn_file_actions_addclosefrom_np(actions.get(), ANSWER_FD + 1);
    SpawnAttributes attr;
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(attr.get(), &none);
    posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETSIGMASK);
    std::string program_text = program.native(), path_text = path.native();
    char* argv[] = {program_text.data(), path_text.data(), nullptr};
    pid_t pid = -1;
    if (const int rc = posix_spawn(&pid, program.c_str(), actions.get(), attr.get(), argv, environ); rc != 0) {
        errno = rc;
        system_failure("Cannot start the file reader");
    }
    return pid;
}

[[noreturn]] void reader_failed(const fs::path& path) {
    kaldex::fail(kaldex::ErrorKind::Format,
                 kaldex::path_text(path) + ": the HDF5 library failed while reading this file (it may be damaged)");
}

/// Waits for the answer; an empty Fd means the reader ended without a complete one.
Fd receive_answer(int socket, AnswerHeader& header, const std::stop_token& stop) {
    for (;;) {
        if (stop.stop_requested()) throw ReadCancelled();
        pollfd p{socket, POLLIN, 0};
        const int ready = poll(&p, 1, STOP_POLL_MS);
        if (ready < 0 && errno != EINTR) system_failure("Cannot wait for the file reader");
        if (ready <= 0) continue;
        iovec iov{&header, sizeof header};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(socket, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        Fd image;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS || c->cmsg_len != CMSG_LEN(sizeof(int)))
                continue;
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
            image.reset(fd);
        }
        const bool complete = n == static_cast<ssize_t>(sizeof header) && header.magic == ANSWER_MAGIC &&
                              !(msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC));
        return complete ? std::move(image) : Fd();
    }
}

/// The answer as a record, or the reader's own failure thrown again.
SignalRecord take_answer(const fs::path& path, Fd image_fd, const AnswerHeader& header, SourceFile& file) {
    std::variant<SignalRecord, wire::ReadFailure> answer;
    try {
        const auto image = SharedImage::map(image_fd.get());
        answer = wire::decode_answer(image, header.blob_offset, header.blob_size, &file);
    } catch (const std::exception&) {
        reader_failed(path);
    }
    if (auto* record = std::get_if<SignalRecord>(&answer)) return std::move(*record);
    const auto& failure = std::get<wire::ReadFailure>(answer);
    if (failure.has_kind) throw kaldex::Error(failure.kind, failure.message);
    throw std::runtime_error(failure.message);
}

void write_all(int fd, const void* data, std::size_t bytes, std::uint64_t offset) {
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = pwrite(fd, p, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) system_failure("Cannot fill the answer image");
        p += n;
        bytes -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
}

/// An answer image of its own, for a reader without one: everything is copied in.
class PlainImage final : public AnswerImage {
  public:
    PlainImage() : fd_(memfd_create("tavrel-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING)) {
        if (fd_.get() < 0) system_failure("Cannot create the answer image");
    }
    int fd() const override { return fd_.get(); }
    std::uint64_t reserve(std::size_t bytes) override {
        const std::uint64_t offset = end_;
        end_ = (offset + bytes + wire::SAMPLE_ALIGNMENT - 1) / wire::SAMPLE_ALIGNMENT * wire::SAMPLE_ALIGNMENT;
        return offset;
    }
    std::optional<std::uint64_t> offset_of(const void*, std::size_t) const override { return std::nullopt; }

  private:
    Fd fd_;
    std::uint64_t end_ = 0;
};

/// Samples left in the file stay there, and samples already in the image stay where they are;
/// any others are copied to its end.
class ImagePlacer final : public wire::SamplePlacer {
  public:
    explicit ImagePlacer(AnswerImage& image) : image_(image) {}
    wire::Placement place(const void* data, std::size_t bytes) override {
        if (const auto offset = image_.file_offset_of(data, bytes)) return {wire::SampleSource::File, *offset};
        if (const auto offset = image_.offset_of(data, bytes)) return {wire::SampleSource::Image, *offset};
        const std::uint64_t offset = image_.reserve(bytes);
        write_all(image_.fd(), data, bytes, offset);
        return {wire::SampleSource::Image, offset};
    }

  private:
    AnswerImage& image_;
};

bool send_answer(int answer_fd, const AnswerHeader& header, int image_fd) {
    iovec iov{const_cast<AnswerHeader*>(&header), sizeof header};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &image_fd, sizeof image_fd);
    return sendmsg(answer_fd, &msg, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof header);
}

/// Returns once the program has closed its end of the answer socket (it kills the reader as soon
/// as it holds the answer). Until then the answer's samples must stay: freeing them gives their
/// pages back, which empties them in the memory file the program is reading.
void wait_for_program(int answer_fd) {
    char byte = 0;
    for (ssize_t n; (n = recv(answer_fd, &byte, 1, 0)) > 0 || (n < 0 && errno == EINTR);) {}
}

/// Samples read from the file, in memory of the program's own as an in-process read has them.
class FileRunStore final : public kaldex::ElementStore {
  public:
    FileRunStore(std::size_t bytes, std::size_t count)
        : bytes_(std::make_unique_for_overwrite<std::byte[]>(bytes)), count_(count) {}
    std::size_t size() const noexcept override { return count_; }
    const void* data() const noexcept override { return bytes_.get(); }
    std::byte* mutable_data() noexcept { return bytes_.get(); }

  private:
    std::unique_ptr<std::byte[]> bytes_;
    std::size_t count_;
};

std::string encoded_failure(const std::exception& e) {
    if (const auto* k = dynamic_cast<const kaldex::Error*>(&e))
        return wire::encode_failure({true, k->kind(), k->what()});
    return wire::encode_failure({false, kaldex::ErrorKind::Format, e.what()});
}

}  // namespace

// Non-blocking: a FIFO named like a data file must not hold the read up before the reader refuses it.
SourceFile::SourceFile(const fs::path& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    struct stat st {};
    if (fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        size_ = static_cast<std::uint64_t>(st.st_size);
}

SourceFile::~SourceFile() {
    if (fd_ >= 0) close(fd_);
}

std::shared_ptr<const kaldex::ElementStore> SourceFile::read(std::uint64_t offset, std::uint64_t bytes,
                                                             std::size_t count) {
    // The reader read a file that may be hostile: what it names is checked before anything is
    // allocated, so that it can make the program read nothing outside the file, nor hold more.
    if (offset > size_ || bytes > size_ - offset) throw std::runtime_error("the reader named samples outside the file");
    auto store = std::make_shared<FileRunStore>(static_cast<std::size_t>(bytes), count);
    if (!kaldex::read_file_range(fd_, offset, store->mutable_data(), static_cast<std::size_t>(bytes)))
        throw std::runtime_error("the samples the reader named cannot be read");
    return store;
}

fs::path reader_program() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = self.parent_path() / "tavrel-reader";
        if (access(beside.c_str(), X_OK) == 0) return beside;
    }
#ifdef TAVREL_READER_BUILD_PATH
    if (access(TAVREL_READER_BUILD_PATH, X_OK) == 0) return TAVREL_READER_BUILD_PATH;
#endif
    kaldex::fail(kaldex::ErrorKind::NotFound,
                 "The file reader program tavrel-reader is missing beside " + kaldex::path_text(self));
}

SignalRecord read_isolated(const fs::path& path, std::stop_token stop) {
    const fs::path program = reader_program();
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        system_failure("Cannot talk to the file reader");
    Fd ours(ends[0]);
    // Kept above the answer descriptor, so that placing it there always clears close-on-exec.
    Fd theirs(fcntl(ends[1], F_DUPFD_CLOEXEC, ANSWER_FD + 1));
    close(ends[1]);
    if (theirs.get() < 0) system_failure("Cannot talk to the file reader");
    // Opened before the reader starts, so that runs it leaves in the file are read from the file it read.
    SourceFile file(path);
    AnswerHeader header;
    Fd image;
    ReaderProcess reader(start_reader(program, path, theirs.get()));
    theirs.reset();  // the reader's end is open only in the reader, so its exit ends the wait
    image = receive_answer(ours.get(), header, stop);
    // The reader has answered and writes nothing more; killed now, it exits (unmapping all it
    // read) while the answer is mapped, and is reaped when this returns.
    reader.end();
    if (image.get() < 0) reader_failed(path);
    return take_answer(path, std::move(image), header, file);
}

int serve_isolated_read(int answer_fd, const fs::path& path, AnswerImage* image) try {
    std::optional<PlainImage> own;
    if (!image) image = &own.emplace();
    ImagePlacer placer(*image);
    SignalRecord record;
    std::string blob;
    try {
        record = read_hdf5_family_here(path);
        blob = wire::encode_record(record, placer);
    } catch (const std::exception& e) {
        blob = encoded_failure(e);
    }
    AnswerHeader header;
    header.blob_offset = image->reserve(blob.size());
    header.blob_size = blob.size();
    write_all(image->fd(), blob.data(), blob.size(), header.blob_offset);
    if (!send_answer(answer_fd, header, image->fd())) return 1;
    wait_for_program(answer_fd);
    return 0;
} catch (const std::exception&) {
    return 1;
}

}  // namespace tavrel
