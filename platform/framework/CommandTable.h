#pragma once

#include <span>

#include "platform/framework/CommandTarget.h"

// A target's commands as data: one row per command id naming its handler, and at
// most one range of ids whose handler takes the id (the recent-file entries). A new
// command is one more row.
template <class Target>
struct CommandRow {
    int id;
    void (Target::*handler)();
};

template <class Target>
struct CommandRange {
    // Whether the id belongs to the range now (a range may grow and shrink).
    bool (Target::*contains)(int id) const = nullptr;
    void (Target::*handler)(int id) = nullptr;
};

template <class Target>
struct CommandTable {
    std::span<const CommandRow<Target>> rows;
    CommandRange<Target> range{};
};

// A command target whose commands are Target::CommandHandlers(), a CommandTable<Target>;
// the router's questions are answered by walking it.
template <class Target>
class TableCommandTarget : public CommandTarget {
public:
    bool HandlesCommand(int id) const final {
        const CommandTable<Target>& table = Target::CommandHandlers();
        for (const CommandRow<Target>& row : table.rows) {
            if (row.id == id) return true;
        }
        return table.range.contains && (Self().*table.range.contains)(id);
    }

    void OnCommand(int id) final {
        const CommandTable<Target>& table = Target::CommandHandlers();
        for (const CommandRow<Target>& row : table.rows) {
            if (row.id == id) {
                (Self().*row.handler)();
                return;
            }
        }
        if (table.range.contains && (Self().*table.range.contains)(id)) (Self().*table.range.handler)(id);
    }

private:
    const Target& Self() const { return static_cast<const Target&>(*this); }
    Target& Self() { return static_cast<Target&>(*this); }
};
