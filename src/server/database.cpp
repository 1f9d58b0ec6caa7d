#include "server/database.h"

#include <charconv>
#include <cstdlib>

namespace server {

std::unique_ptr<Database> open_sqlite(const std::string& path);
std::unique_ptr<Database> open_postgresql(const std::string& url);

std::int64_t Row::integer(std::size_t i) const {
    const std::string t = text(i);
    std::int64_t v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

double Row::real(std::size_t i) const {
    return std::strtod(text(i).c_str(), nullptr);
}

bool known_database_url(const std::string& url) {
    return (url.rfind("sqlite:", 0) == 0 && url.size() > 7) || url.rfind("postgresql://", 0) == 0 ||
           url.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Database> open_database(const std::string& url) {
    if (url.rfind("sqlite:", 0) == 0 && url.size() > 7) return open_sqlite(url.substr(7));
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return open_postgresql(url);
    throw DatabaseError("'" + url + "' names no database: use sqlite:PATH or postgresql://...");
}

}  // namespace server
