#pragma once
// What every fuzz target shares: a scratch copy of the game's data in a temporary folder (so an
// input can stand in for one file among the real ones), a data folder emptied after each input,
// and a headless engine with every system and recording services (nothing opens a browser,
// quits the process or writes outside the scratch folder).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace qv {
class Engine;
}

namespace qv::fuzz {

class Workspace {
public:
    // Made on first use (types registered, assets root pointed at the copy); removed at exit.
    static Workspace& get();

    const std::filesystem::path& assets() const { return assets_; }
    const std::filesystem::path& data() const { return data_; }
    // Writes `text` to a file below the assets copy ("scenes/fuzz.json").
    void write(const std::string& relative, std::string_view text) const;
    // Empties the data folder (saves, screenshots, settings an input made).
    void clearData() const;

    ~Workspace();

private:
    Workspace();
    std::filesystem::path root_, assets_, data_;
};

// A headless engine as the game runs one: fixed 1/60 s frames, physics, null audio and
// renderer, the UI, an in-memory store, and recording twins of every service.
std::unique_ptr<Engine> makeEngine();

// The bytes after a leading selector byte, as text.
inline std::string_view body(const std::uint8_t* data, std::size_t size) {
    return size < 2 ? std::string_view()
                    : std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1);
}

}  // namespace qv::fuzz
