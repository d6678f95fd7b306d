// The manager's own records of what the network library returned. Each query
// overwrites its record and returns its address, valid until the next such
// query or the manager's end. The field names are the keys under which the
// script binding publishes them.
#pragma once

#include <cstdint>

namespace Quib {

struct InteractiveLeagueSchedule {
    int32_t id;
    int32_t slot;
    char name[128];
    char logo[128];
    uint32_t uStartTime;
    uint32_t uEndTime;
    bool isClosed;
    int32_t favTeam;
    bool isFavTeamCommitted;
    int32_t iTeamChanges;
    int32_t iMaxTeamChanges;
    int32_t iPeakStartOffset;
    int32_t iPeakEndOffset;
};

struct InteractiveLeagueTeam {
    int32_t teamId;
    int32_t userCount;
    int32_t onlineCount;  // not filled by the manager; -1
};

struct InteractiveLeagueGame {
    int32_t gameId;
    int32_t homeTeam;
    int32_t awayTeam;
    int32_t endDate;
    int32_t playDate;
    bool isOpen;
};

struct InteractiveLeagueTeamStats {
    int32_t teamId;  // not set by the manager
    int32_t gamesPlayed;
    int32_t wins;
    int32_t losses;
    int32_t ties;
};

}  // namespace Quib
