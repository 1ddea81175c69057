// Test helper: a working folder and kelvo-view (or kelvo) run in it as a
// user runs it, in the foreground or in the background.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kvtest {

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh working folder, removed with what it holds when the test ends.
class Folder {
public:
    Folder()
    {
        char tmpl[] = "/tmp/kelvo-view-run-XXXXXX";
        path_ = mkdtemp(tmpl) ? tmpl : "";
    }
    ~Folder()
    {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& text) const
    {
        std::ofstream(file(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) const { return read_file(file(name)); }
    // Every entry with its bytes (hidden ones too), one a line.
    std::string listing() const
    {
        std::string command = "cd '" + path_ +
            "' && for f in $(ls -A); do echo \"$f $(cksum <\"$f\" 2>/dev/null)\"; done";
        FILE* p = popen(command.c_str(), "r");
        std::string out;
        char buf[4096];
        for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        if (p) pclose(p);
        return out;
    }

private:
    std::string path_;
};

// A program started in the folder with the arguments; its standard
// output and error go to the files given (relative to the folder).
class Started {
public:
    Started(const Folder& f, const std::string& program, const std::vector<std::string>& args,
            int in_fd = -1, int out_fd = -1, const std::string& err = "stderr.txt")
    {
        pid_ = fork();
        if (pid_ != 0) return;
        if (chdir(f.path().c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_RDONLY);
        dup2(in_fd >= 0 ? in_fd : null, 0);
        if (out_fd >= 0) dup2(out_fd, 1);
        else dup2(open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    void signal(int sig) const { kill(pid_, sig); }
    // The wait status.
    int wait()
    {
        int status = 0;
        if (pid_ > 0) waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    ~Started()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            wait();
        }
    }

private:
    pid_t pid_ = -1;
};

// Waits, a twentieth of a second at a time for at most about ten seconds,
// until done() holds; false when it never did.
template <typename Check>
bool eventually(Check done)
{
    for (int i = 0; i < 200; ++i) {
        if (done()) return true;
        usleep(50 * 1000);
    }
    return done();
}

}  // namespace kvtest
