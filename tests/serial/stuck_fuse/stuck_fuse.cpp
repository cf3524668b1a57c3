// stuck-fuse MOUNTPOINT: a file system whose one file "f" can be looked up and opened, but
// whose attributes are never given: a stat of it waits in the kernel for as long as this
// program runs, as on a hung network mount. A child of this program holds "f" open (as
// `sleep 900 < f` would) and writes its process id to standard output once it does.
//
// Everything lives in a mount namespace of its own: when this program ends, however it ends,
// the kernel aborts the connection (every waiting stat fails) and the mount goes with the
// last process of the namespace. Nothing is ever left mounted.
//
// Exit status: 0 when ended by SIGTERM, 77 when FUSE or a private mount namespace is not
// available here (not root, no /dev/fuse), 1 on another failure.

#define FUSE_USE_VERSION 31
#include <fuse_lowlevel.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr fuse_ino_t file_inode = 2;
constexpr char file_name[] = "f";

struct stat attributes(fuse_ino_t inode) {
    struct stat st {};
    st.st_ino = inode;
    st.st_mode = inode == FUSE_ROOT_ID ? (S_IFDIR | 0755) : (S_IFREG | 0444);
    st.st_nlink = inode == FUSE_ROOT_ID ? 2 : 1;
    return st;
}

void lookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
    if (parent != FUSE_ROOT_ID || std::strcmp(name, file_name) != 0) {
        fuse_reply_err(req, ENOENT);
        return;
    }
    fuse_entry_param entry{};
    entry.ino = file_inode;
    entry.attr = attributes(file_inode);
    entry.entry_timeout = 1e6;
    entry.attr_timeout = 0;  // every stat asks again, and gets no answer
    fuse_reply_entry(req, &entry);
}

void getattr(fuse_req_t req, fuse_ino_t inode, fuse_file_info*) {
    if (inode == FUSE_ROOT_ID) {
        const struct stat st = attributes(inode);
        fuse_reply_attr(req, &st, 1e6);
    }
    // The file's request is never answered: the caller waits until the connection ends.
}

void open_file(fuse_req_t req, fuse_ino_t, fuse_file_info* info) {
    fuse_reply_open(req, info);
}

// The holder: opens the file through the mount, reports, and waits to be killed. It must not
// keep the connection's descriptor: while any process has it, the connection outlives this
// program, and the holder's own close, which waits for an answer, would never end.
void hold(const std::string& file, int connection, int report) {
    close(connection);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0) _exit(1);
    const std::string pid = std::to_string(getpid()) + "\n";
    if (write(report, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size())) _exit(1);
    close(report);
    for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: stuck-fuse MOUNTPOINT\n");
        return 1;
    }
    const std::string mountpoint = argv[1];
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // the test that started it ended: end too
    if (access("/dev/fuse", R_OK | W_OK) != 0 || unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::perror("stuck-fuse: no private mount namespace with FUSE here");
        return 77;
    }

    fuse_lowlevel_ops ops{};
    ops.lookup = lookup;
    ops.getattr = getattr;
    ops.open = open_file;
    char program[] = "stuck-fuse";
    char* args[] = {program};
    fuse_args fargs = FUSE_ARGS_INIT(1, args);
    fuse_session* session = fuse_session_new(&fargs, &ops, sizeof ops, nullptr);
    if (!session || fuse_session_mount(session, mountpoint.c_str()) != 0) {
        std::fprintf(stderr, "stuck-fuse: cannot mount on %s\n", mountpoint.c_str());
        return 77;
    }
    // SIGTERM ends the loop; the connection and the mount end with this process.
    fuse_set_signal_handlers(session);

    const pid_t holder = fork();
    if (holder < 0) return 1;
    if (holder == 0) hold(mountpoint + "/" + file_name, fuse_session_fd(session), STDOUT_FILENO);
    close(STDOUT_FILENO);

    fuse_session_loop(session);
    kill(holder, SIGKILL);
    fuse_remove_signal_handlers(session);
    fuse_session_unmount(session);
    fuse_session_destroy(session);
    return 0;
}
