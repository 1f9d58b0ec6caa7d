/*
 * Finds installed server programs, then runs initdb, pg_ctl and createdb through the shell to
 * bring up a private cluster, reached by a Unix socket in its own folder. The first call to get()
 * does all this and later calls share the result; url() then names a database on it. The
 * destructor stops the server and deletes the folder at process exit.
 */
#pragma once
// A PostgreSQL server of the benchmark's own in a scratch folder (as nobody
// when run as root), for the figures on PostgreSQL; none when its programs
// are missing.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace bench {

class ScratchPostgres {
public:
    // The shared one, started on first use; null when it cannot be.
    static ScratchPostgres* get() {
        // Initialised once, so a failed start is remembered as null and not tried again.
        static std::unique_ptr<ScratchPostgres> pg = start();
        return pg.get();
    }
    ~ScratchPostgres() {
        // An immediate stop skips the shutdown checkpoint, which is no loss as the data is deleted
        // next.
        run(bin_ + "/pg_ctl -D " + dir_.string() + "/data -m immediate stop");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchPostgres(const ScratchPostgres&) = delete;
    ScratchPostgres& operator=(const ScratchPostgres&) = delete;

    [[nodiscard]] std::string url(const std::string& db) const {
        // A host that is a directory makes libpq use the socket there, with the port picking the
        // socket file.
        return "postgresql:///" + db + "?host=" + dir_.string() + "&port=" + std::to_string(port_) + "&user=gyrelle";
    }

private:
    ScratchPostgres() = default;
    static std::unique_ptr<ScratchPostgres> start() {
        std::string bin;
        for (const char* v : {"17", "16", "15", "14", "13"})
            if (std::filesystem::exists(std::string("/usr/lib/postgresql/") + v + "/bin/pg_ctl")) {
                bin = std::string("/usr/lib/postgresql/") + v + "/bin";
                break;
            }
        if (bin.empty()) return nullptr;
        // From here on, an early return destroys this object, whose destructor stops and removes
        // whatever was set up.
        std::unique_ptr<ScratchPostgres> pg(new ScratchPostgres);
        pg->bin_ = bin;
        pg->as_ = ::geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env " : "";
        pg->dir_ = std::filesystem::temp_directory_path() / ("gyrelle-bench-pg-" + std::to_string(::getpid()));
        // Between 40000 and 59999: process 123456 gets 43456.
        pg->port_ = 40000 + ::getpid() % 20000;
        std::filesystem::remove_all(pg->dir_);
        std::filesystem::create_directories(pg->dir_);
        const std::string d = pg->dir_.string();
        if (::geteuid() == 0 && std::system(("chown nobody:nogroup " + d).c_str()) != 0) return nullptr;
        // Synced commits, as a real server keeps them.
        if (pg->run(bin + "/initdb -D " + d + "/data -A trust -U gyrelle -E UTF8") != 0 ||
            pg->run(bin + "/pg_ctl -D " + d + "/data -w -t 60 -l " + d + "/server.log -o \"-k " + d + " -p " +
                    std::to_string(pg->port_) + " -c listen_addresses='' -c max_connections=200\" start") != 0 ||
            pg->run(bin + "/createdb -h " + d + " -p " + std::to_string(pg->port_) + " -U gyrelle bench") != 0)
            return nullptr;
        return pg;
    }
    int run(const std::string& cmd) const {
        const int status = std::system((as_ + cmd + " > /dev/null 2>&1").c_str());
        // A command ended by a signal gives -1, which callers treat as failure like any nonzero
        // exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::filesystem::path dir_;
    std::string bin_, as_;
    int port_ = 0;
};

}  // namespace bench
