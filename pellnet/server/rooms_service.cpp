// The lobby's rooms: categories ('rcat'), creating a room ('rcre'), moving
// into and out of rooms ('move'), the room list pushes for subscribers
// ('+rom', '-rom') and the current room's users ('rnow', '+rus', '-rus').
// The operator adds categories and permanent rooms with 'radm' while control
// is on. A room made by a user goes away when its last member leaves.
#include <algorithm>

#include "pellnet/server/admission.h"
#include "pellnet/server/lobby_server_impl.h"

namespace pelld {
namespace {

constexpr size_t kMaxRooms = 256;
// Rooms made by players may take all but these places, which stay the
// operator's; the players' are shared (shared_bound.h), a quarter kept for
// established accounts.
constexpr size_t kOperatorRooms = 32;
constexpr size_t kReservedPart = 4;
// Rooms one account hosts at a time: a player is in one room, but a room
// it made lives on while others are in it.
constexpr size_t kMaxRoomsPerAccount = 4;
constexpr size_t kRoomDescLength = 135;
constexpr size_t kRoomPasswordLength = 31;
constexpr size_t kMaxCategories = 64;
constexpr size_t kRoomNameLength = 35;
constexpr int32_t kDefaultCapacity = 25;
constexpr int32_t kCritWords = 11;

// A name and a number ("RES2"); g++ 12 at -O3 misreads the temporaries of
// text + std::to_string, so keys are printed.
std::string Key(const char* name, int number) {
    char key[32];
    snprintf(key, sizeof key, "%s%d", name, number);
    return key;
}

Room* FindRoom(RoomsState& state, int32_t ident) {
    for (Room& room : state.rooms)
        if (room.ident == ident) return &room;
    return nullptr;
}

Room* FindRoomByName(RoomsState& state, const std::string& name) {
    for (Room& room : state.rooms)
        if (SameLobbyName(room.name, name)) return &room;
    return nullptr;
}

// Two public categories and a main room, so a fresh server has a lobby.
void Seed(RoomsState& state) {
    if (state.seeded) return;
    state.seeded = true;
    state.categories.push_back(RoomCategory{"Public", "PUB", "Rooms for everybody", {}});
    state.categories.push_back(RoomCategory{"Users", "USR", "Rooms made by players", {}});
    Room main;
    main.ident = state.nextIdent++;
    main.category = 0;
    main.flags = 0x80;
    main.capacity = 100;
    main.name = "PUB.Main";
    main.display = "Main";
    main.permanent = true;
    state.rooms.push_back(main);
}

std::string RoomText(const Room& room) {
    Text t;
    t.Num("IDENT", room.ident).Num("CAT", room.category);
    TagFieldSetFlags(t.buf, sizeof t.buf, "FLAGS", room.flags | (room.password.empty() ? 0u : 0x10000u));
    t.Num("CAP", room.capacity).Num("POP", int32_t(room.members.size())).Num("POP2", 0);
    t.Str("NAME", room.name).Str("DISP", room.display).Str("HOST", room.host).Str("DESC", room.desc);
    if (!room.criteria.empty())
        TagFieldSetStructure(t.buf, sizeof t.buf, "CRIT", room.criteria.data(),
                             int32_t(room.criteria.size() * sizeof(int32_t)), "l*");
    return t.buf;
}

std::string CategoryText(const RoomCategory& category) {
    Text t;
    t.Str("NAME", category.name).Str("PREF", category.prefix).Str("DESC", category.desc);
    for (int i = 0; i < 4; ++i)
        if (!category.res[i].empty()) t.Str(Key("RES", i).c_str(), category.res[i]);
    return t.buf;
}

void PushToSubscribers(LobbyServer::Impl& impl, uint32_t type, const std::string& text) {
    for (uint64_t id : impl.rooms.subscribers)
        if (Session* s = impl.FindSession(id); s != nullptr && s->loggedIn) impl.Push(*s, type, text.c_str());
}

void RoomChanged(LobbyServer::Impl& impl, const Room& room) { PushToSubscribers(impl, Code("+rom"), RoomText(room)); }

std::string UidText(const Session& s) {
    Text t;
    t.Num("UID", s.userId);
    return t.buf;
}

// The session leaves its room: the others hear '-rus', the leaver 'rnow'
// with no room, and an empty user room goes away.
void LeaveRoom(LobbyServer::Impl& impl, Session& s, bool tellLeaver) {
    RoomsState& state = impl.rooms;
    Room* room = RoomOfSession(state, s.id);
    if (room == nullptr) return;
    room->members.erase(std::remove(room->members.begin(), room->members.end(), s.id), room->members.end());
    const std::string uid = UidText(s);
    for (uint64_t id : room->members)
        if (Session* other = impl.FindSession(id)) impl.Push(*other, Code("-rus"), uid.c_str());
    if (tellLeaver) impl.Push(s, Code("rnow"), "IDENT=0");
    if (room->members.empty() && !room->permanent) {
        Text t;
        t.Num("IDENT", room->ident);
        const std::string text = t.buf;
        state.rooms.erase(state.rooms.begin() + (room - state.rooms.data()));
        PushToSubscribers(impl, Code("-rom"), text);
    } else {
        RoomChanged(impl, *room);
    }
}

// The session enters the room: it hears 'rnow' and every member (itself
// included) as '+rus'; the others hear it.
void EnterRoom(LobbyServer::Impl& impl, Session& s, Room& room) {
    const int32_t ident = room.ident;
    LeaveRoom(impl, s, false);
    Room* target = FindRoom(impl.rooms, ident);
    if (target == nullptr) return;
    target->members.push_back(s.id);
    Text now;
    now.Num("IDENT", target->ident).Str("NAME", target->name);
    impl.Push(s, Code("rnow"), now.buf);
    const std::string joiner = impl.UserText(s);
    for (uint64_t id : target->members) {
        Session* member = impl.FindSession(id);
        if (member == nullptr) continue;
        impl.Push(s, Code("+rus"), impl.UserText(*member).c_str());
        if (member->id != s.id) impl.Push(*member, Code("+rus"), joiner.c_str());
    }
    RoomChanged(impl, *target);
}

Answer Categories(LobbyServer::Impl& impl, uint32_t command) {
    std::string text = Key("N=", int(impl.rooms.categories.size()));
    for (size_t i = 0; i < impl.rooms.categories.size(); ++i) {
        char field[2048] = {};
        TagFieldSetString(field, sizeof field, Key("C", int(i)).c_str(),
                          CategoryText(impl.rooms.categories[i]).c_str());
        text += " ";
        text += field;
    }
    return Answer{command, 0, text};
}

int32_t CategoryOfPrefix(const RoomsState& state, const std::string& name) {
    const std::string prefix = name.substr(0, name.find('.'));
    for (size_t i = 0; i < state.categories.size(); ++i)
        if (state.categories[i].prefix == prefix) return int32_t(i);
    return -1;
}

// A room as a request describes it; false with the refusal when a text of
// it breaks the text rule.
bool RoomFromText(LobbyServer::Impl& impl, const Session& s, uint32_t command, const char* body, Room* out,
                  Answer* refusal) {
    Room room;
    if (!impl.TakeText(s, command, body, "NAME", TextKind::kTitle, kRoomNameLength, &room.name, refusal)) return false;
    if (!Field(body, "DISP", 1).empty() &&
        !impl.TakeText(s, command, body, "DISP", TextKind::kTitle, kRoomNameLength, &room.display, refusal))
        return false;
    if (room.display.empty()) room.display = room.name.substr(std::min(room.name.find('.') + 1, room.name.size()));
    if (!impl.TakeText(s, command, body, "DESC", TextKind::kMessage, kRoomDescLength, &room.desc, refusal))
        return false;
    if (!Credential(body, "PASS", &room.password) || room.password.size() > kRoomPasswordLength) {
        *refusal = Answer{command, Code("size"), ""};
        return false;
    }
    room.capacity = TagFieldGetNumber(TagFieldFind(body, "CAP"), kDefaultCapacity);
    room.flags = TagFieldGetFlags(TagFieldFind(body, "FLAGS"), 0) & ~0x10000u;
    if (TagFieldFind(body, "CRIT") != nullptr) {
        room.criteria.assign(kCritWords, 0);
        TagFieldGetStructure(TagFieldFind(body, "CRIT"), room.criteria.data(), kCritWords * sizeof(int32_t), "l*");
    }
    *out = room;
    return true;
}

// The session comes into the room when the room's door lets it: the
// answer of every way into an existing room.
Answer Admit(LobbyServer::Impl& impl, Session& s, uint32_t command, const char* body, Room& room) {
    Door door;
    door.password = room.password;
    door.hostUser = room.hostUser;
    door.seats = std::max(0, room.capacity);
    door.taken = int32_t(room.members.size());
    door.inside = std::find(room.members.begin(), room.members.end(), s.id) != room.members.end();
    if (const uint32_t refused = AdmissionRefusal(door, s, body)) return Answer{command, refused, ""};
    Text t;
    t.Num("IDENT", room.ident);
    EnterRoom(impl, s, room);
    return Answer{command, 0, t.buf};
}

// Whether the host's new room finds a place among the players' rooms,
// closing another's (everyone in it leaves) when its host's address holds
// the most; never one of its own address's, which is another player's.
bool RoomPlace(LobbyServer::Impl& impl, const Session& s) {
    RoomsState& state = impl.rooms;
    std::vector<HeldPlace> places;
    std::vector<int32_t> idents;
    size_t permanent = 0;
    for (const Room& r : state.rooms) {
        permanent += r.permanent;
        if (r.permanent) continue;
        places.push_back({impl.AccountHolder(r.hostAddress, r.hostUser)});
        idents.push_back(r.ident);
    }
    const size_t capacity = kMaxRooms - std::max(kOperatorRooms, permanent);
    const ShareVerdict verdict = JudgeShare(places, impl.AccountHolder(s.address.s_addr, s.userId),
                                            SharedBound{capacity, capacity / kReservedPart, false});
    if (verdict.kind == ShareVerdict::kFull) return false;
    if (verdict.kind == ShareVerdict::kShed) {
        impl.Log("pelld: room %d closed for a newcomer's: its host's address made the most of the rooms\n",
                 idents[verdict.place]);
        while (Room* room = FindRoom(state, idents[verdict.place])) {
            Session* member = room->members.empty() ? nullptr : impl.FindSession(room->members.back());
            if (member == nullptr) {
                state.rooms.erase(state.rooms.begin() + (room - state.rooms.data()));
                break;
            }
            LeaveRoom(impl, *member, true);
        }
    }
    return true;
}

Answer Create(LobbyServer::Impl& impl, Session& s, uint32_t command, const char* body) {
    RoomsState& state = impl.rooms;
    Room room;
    if (Answer refusal; !RoomFromText(impl, s, command, body, &room, &refusal)) return refusal;
    if (Room* existing = FindRoomByName(state, room.name)) {
        if (TagFieldGetNumber(TagFieldFind(body, "IGNEXIST"), 0) == 0) return Answer{command, Code("dupl"), ""};
        return Admit(impl, s, command, body, *existing);
    }
    const size_t hosted = size_t(std::count_if(state.rooms.begin(), state.rooms.end(),
                                               [&](const Room& r) { return !r.permanent && r.hostUser == s.userId; }));
    if (hosted >= kMaxRoomsPerAccount || !RoomPlace(impl, s)) {
        impl.Log("pelld: room of %s refused: %s\n", s.persona.c_str(),
                 hosted >= kMaxRoomsPerAccount ? "it hosts as many rooms as one account may"
                                               : "the players' rooms are full, and none of another holds more than its share");
        return Answer{command, Code("full"), ""};
    }
    room.category = CategoryOfPrefix(state, room.name);
    if (room.category < 0) room.category = 1;
    room.ident = state.nextIdent++;
    room.host = s.persona;
    room.hostUser = s.userId;
    room.hostAddress = s.address.s_addr;
    state.rooms.push_back(room);
    Room& made = state.rooms.back();
    const int32_t ident = made.ident;
    EnterRoom(impl, s, made);
    Text t;
    t.Num("IDENT", ident);
    return Answer{command, 0, t.buf};
}

// A game's own room: CAT (a category prefix) and NAME make its full name;
// with IGNEXIST the second player enters the room the first one made.
Answer GameRoom(LobbyServer::Impl& impl, Session& s, uint32_t command, const char* body) {
    // Read whole: the room's own rule refuses a name or password too long, never cuts it.
    std::string prefix, name, password;
    if (!Credential(body, "CAT", &prefix) || !Credential(body, "NAME", &name) || !Credential(body, "PASS", &password))
        return Answer{command, Code("size"), ""};
    std::vector<char> text(1024, '\0');
    TagFieldSetString(text.data(), int32_t(text.size()), "NAME", (prefix + name).c_str());
    TagFieldSetString(text.data(), int32_t(text.size()), "PASS", password.c_str());
    TagFieldSetNumber(text.data(), int32_t(text.size()), "IGNEXIST", TagFieldGetNumber(TagFieldFind(body, "IGNEXIST"), 0));
    return Create(impl, s, command, text.data());
}

Answer Move(LobbyServer::Impl& impl, Session& s, uint32_t command, const char* body) {
    RoomsState& state = impl.rooms;
    const int32_t ident = TagFieldGetNumber(TagFieldFind(body, "IDENT"), -1);
    if (ident == 0) {
        if (RoomOfSession(state, s.id) == nullptr) return Answer{command, Code("uusr"), ""};
        LeaveRoom(impl, s, true);
        return Answer{command, 0, "IDENT=0"};
    }
    Room* room = nullptr;
    if (ident > 0) {
        room = FindRoom(state, ident);
    } else {
        std::string name;
        Answer refusal;
        if (!impl.TakeLookupName(s, command, body, "NAME", TextKind::kTitle, kRoomNameLength, &name, &refusal))
            return refusal;
        room = FindRoomByName(state, name);
    }
    if (room == nullptr) return Answer{command, Code("urom"), ""};
    return Admit(impl, s, command, body, *room);
}

Answer Admin(LobbyServer::Impl& impl, const Session& s, uint32_t command, const char* body) {
    RoomsState& state = impl.rooms;
    if (TagFieldFind(body, "CAT") != nullptr) {
        if (state.categories.size() >= kMaxCategories) return Answer{command, Code("full"), ""};
        const std::string text = Field(body, "CAT", 1024);
        RoomCategory category;
        category.name = Field(text.c_str(), "NAME", 63);
        category.prefix = Field(text.c_str(), "PREF", 15);
        category.desc = Field(text.c_str(), "DESC", 127);
        for (int i = 0; i < 4; ++i) category.res[i] = Field(text.c_str(), Key("RES", i).c_str(), 31);
        state.categories.push_back(category);
        Text t;
        t.Num("CAT", int32_t(state.categories.size() - 1));
        return Answer{command, 0, t.buf};
    }
    Room room;
    if (Answer refusal; !RoomFromText(impl, s, command, body, &room, &refusal)) return refusal;
    if (FindRoomByName(state, room.name) != nullptr) return Answer{command, Code("dupl"), ""};
    if (state.rooms.size() >= kMaxRooms) return Answer{command, Code("full"), ""};
    room.category = TagFieldGetNumber(TagFieldFind(body, "ROOMCAT"), std::max(0, CategoryOfPrefix(state, room.name)));
    room.host = Field(body, "HOST", 15);
    room.hostUser = impl.server.Accounts().UserOfPersona(room.host);
    room.permanent = true;
    room.ident = state.nextIdent++;
    state.rooms.push_back(room);
    RoomChanged(impl, state.rooms.back());
    Text t;
    t.Num("IDENT", room.ident);
    return Answer{command, 0, t.buf};
}

// Whether a persona is logged in: its user text, or 'uusr'.
Answer OnlineState(LobbyServer::Impl& impl, const Session& s, uint32_t command, const char* body) {
    std::string name;
    if (Answer refusal; !impl.TakeText(s, command, body, "PERS", TextKind::kPersona, kMaxPersonaText, &name, &refusal))
        return refusal;
    for (const Session& other : impl.sessions)
        if (other.loggedIn && SameLobbyName(other.persona, name))
            return Answer{command, 0, impl.UserText(other)};
    return Answer{command, Code("uusr"), ""};
}

}  // namespace

Room* RoomOfSession(RoomsState& state, uint64_t session) {
    for (Room& room : state.rooms)
        if (std::find(room.members.begin(), room.members.end(), session) != room.members.end()) return &room;
    return nullptr;
}

bool ServeRooms(LobbyServer::Impl& impl, Session& s, uint32_t command, const char* body, Answer* answer) {
    Seed(impl.rooms);
    if (command == Code("sele")) {
        // Every selection of the rooms learns all of them: a client that
        // selects again (its room list made anew after a match) has
        // forgotten what it was told before.
        if (TagFieldGetNumber(TagFieldFind(body, "ROOMS"), 0) != 0) {
            if (std::find(impl.rooms.subscribers.begin(), impl.rooms.subscribers.end(), s.id) ==
                impl.rooms.subscribers.end())
                impl.rooms.subscribers.push_back(s.id);
            for (const Room& room : impl.rooms.rooms) impl.Push(s, Code("+rom"), RoomText(room).c_str());
        }
        return false;
    }
    if (command == Code("rcat")) *answer = Categories(impl, command);
    else if (command == Code("rcre")) *answer = Create(impl, s, command, body);
    else if (command == Code("room")) *answer = GameRoom(impl, s, command, body);
    else if (command == Code("move")) *answer = Move(impl, s, command, body);
    else if (command == Code("onln")) *answer = OnlineState(impl, s, command, body);
    else if (command == Code("uatr")) *answer = Answer{command, 0, ""};
    else if (command == Code("radm"))
        *answer = impl.rooms.control ? Admin(impl, s, command, body) : Answer{command, Code("perm"), ""};
    else return false;
    return true;
}

void CloseRooms(LobbyServer::Impl& impl, Session& s) {
    LeaveRoom(impl, s, false);
    auto& subscribers = impl.rooms.subscribers;
    subscribers.erase(std::remove(subscribers.begin(), subscribers.end(), s.id), subscribers.end());
}

}  // namespace pelld
