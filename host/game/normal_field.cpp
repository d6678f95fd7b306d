/*
 * Simulates a match of paddles, balls and walls and keeps its score. The constructor creates
 * paddles and walls, the Add functions tie players to paddles and list the moving objects, and
 * SetupField places everything. Update then steps the listed objects and tests them in pairs; a
 * ball meeting a paddle is deflected and credited, while one meeting a wall bounces or counts as a
 * goal, which leads to a new serve or to GameOver. The last hitter kept for each ball links these
 * steps, since it decides who scores. The field owns its players, balls, paddles and walls; the
 * object and local player lists only refer to them.
 */
#include "host/game/normal_field.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/core/debug/assert.h"
#include "engine/core/random/random_generator.h"
#include "host/framework/app_clock.h"
#include "host/framework/quib_access.h"
#include "host/game/match_signals.h"
#include "host/game/player.h"
#include "host/game/rewards.h"
#include "host/game/roster.h"
#include "host/game/voro_object.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/facade/group_modules.h"

namespace Voro {
namespace {

constexpr uint32_t kTelemetryModule = FourCC("VORO");
constexpr uint32_t kTelemetryGroup = FourCC("FELD");
// Means "found nowhere" in the two location lookups; compare against it before using a result as
// an index.
constexpr uint32_t kNoLocation = 10;
constexpr float kSideReach = 950.0f;   // the paddles stand 50 inside the playing area
constexpr float kWallReachX = 1000.0f;
constexpr float kWallReachY = 950.0f;
constexpr float kBenchX = -1200.0f;
constexpr float kBenchY = 400.0f;
constexpr float kServeSpeed = 200.0f;
constexpr float kDeflection = 500.0f;
constexpr uint32_t kSideColours[4] = {0x00FFFF, 0xFFFF00, 0xFFA500, 0x009F00};
constexpr uint32_t kBenchColourBase = 0xFFD330;
constexpr uint32_t kAchievementFieldSetUp = 980001;
constexpr uint32_t kAchievementLocalWin = 2;
constexpr int32_t kSuspended = 5;

void Telemetry(const char* text) { Quib::LogTelemetryEvent(kTelemetryModule, kTelemetryGroup, text); }

}  // namespace

NormalField::NormalField(uint32_t type, uint32_t pointsToWin)
    : Field(type), m_uPointsToWin(pointsToWin), m_LastUpdateMs(GetAppMilliseconds()) {
  // An end signalled while no match was on belongs to no match: a new one
  // does not end at its first goal because of it.
  ClearEndOfMatch();
  QuibAccess& quib = GetQuibAccess();
  if (quib.GetState() > kSuspended) quib.Suspend();
  for (Wall*& wall : m_pWalls) wall = new Wall();
  // Locations 0 and 1 are the right and left sides, so their paddles get orientation 1, which
  // BallHitPaddle reads as lying along y.
  for (uint32_t location = 0; location < MAX_LOCATIONS; ++location)
    m_pPaddles[location] = new Paddle(location < 2 ? 1 : 0);
  // Update runs in both of these states, so a waiting field steps its objects too.
  m_uState = type == kTypeLocal ? kRunning : kWaiting;
}

// Players are deleted before the paddles they point to. m_pLocalPlayers and m_Objects hold second
// references to the same objects and must not be deleted from.
NormalField::~NormalField() {
  ClearEndOfMatch();
  WithdrawKeepAlive();
  for (Player*& player : m_pPlayers) {
    delete player;
    player = nullptr;
  }
  for (Ball*& ball : m_pBalls) {
    delete ball;
    ball = nullptr;
  }
  for (Paddle*& paddle : m_pPaddles) {
    delete paddle;
    paddle = nullptr;
  }
  for (Wall*& wall : m_pWalls) {
    delete wall;
    wall = nullptr;
  }
}

// The flag makes this harmless to repeat: Shutdown and the destructor both call it, and only the
// first call after a request reaches the lobby.
void NormalField::WithdrawKeepAlive() {
  if (!m_bKeepAliveRequested) return;
  m_bKeepAliveRequested = false;
  if (PersistentLobbyLink* lobby = GetPersistentLobbyLink()) lobby->WithdrawKeepAlive();
}

void NormalField::AppendObject(VoroObject* object) {
  // A full list keeps counting, but only the first entries exist.
  if (m_uNumObjects < MAX_OBJECTS) m_Objects[m_uNumObjects] = object;
  // Because the count can pass the array's end, loops over m_Objects must clamp it to MAX_OBJECTS,
  // as Update does.
  ++m_uNumObjects;
}

Player* NormalField::GetPlayer(uint32_t id) {
  QV_ASSERT_MSG(id < m_uNumPlayers, "Attempt to get a player that doesn't exist.");
  return id < MAX_LOCATIONS ? m_pPlayers[id] : nullptr;
}

LocalPlayer* NormalField::GetLocalPlayer(uint32_t channel) {
  return channel < MAX_CHANNELS ? m_pLocalPlayers[channel] : nullptr;
}

VoroObject* NormalField::GetVoroObject(uint32_t index) {
  VoroObject* object = index < MAX_OBJECTS ? m_Objects[index] : nullptr;
  QV_ASSERT_MSG(object != nullptr, "Index is out of range.");
  return object;
}

// A player's place is not stored; it follows from the paddle the player holds. Returns null for a
// place without a player, which the wall collision takes as "no goal here".
Player* NormalField::GetPlayerAtLocation(uint32_t location) {
  if (location >= MAX_LOCATIONS) return nullptr;
  for (uint32_t i = 0; i < m_uNumPlayers && i < MAX_LOCATIONS; ++i)
    if (m_pPlayers[i] != nullptr && m_pPlayers[i]->GetPaddle() == m_pPaddles[location]) return m_pPlayers[i];
  return nullptr;
}

// The player must not be null, as it is dereferenced at once.
uint32_t NormalField::LocationOfPlayer(const Player* player) const {
  for (uint32_t location = 0; location < MAX_LOCATIONS; ++location)
    if (player->GetPaddle() == m_pPaddles[location]) return location;
  return kNoLocation;
}

bool NormalField::CanAddPlayer() {
  QV_ASSERT_MSG(m_uNumPlayers < (MAX_LOCATIONS), "Can't add another player, too many are added.");
  QV_ASSERT_MSG(m_bSetup == false, "Can't add players after the field is setup.");
  return m_uNumPlayers < MAX_LOCATIONS;
}

// Has no bounds check of its own, so the caller must first have made sure that a slot is free.
void NormalField::StorePlayer(Player* player) { m_pPlayers[m_uNumPlayers++] = player; }

void NormalField::AddLocalPlayer(uint32_t channel, uint32_t loginSlotIndex, uint32_t location) {
  QV_ASSERT_MSG(channel < MAX_CHANNELS, "Invalid channel passed in.");
  if (!CanAddPlayer() || location >= MAX_LOCATIONS) return;
  // The placeholder stays unless the login slot exists and has a non-empty name.
  const char* name = "Local Player";
  if (Quib::LoginSlot* slot = GetQuibAccess().GetLoginSlot(loginSlotIndex)) {
    const char* login = slot->GetLoginName();
    if (login != nullptr && login[0] != '\0') name = login;
  }
  auto* player = new LocalPlayer(name, m_pPaddles[location], channel, this);
  if (player == nullptr) return;
  StorePlayer(player);
  if (channel < MAX_CHANNELS) m_pLocalPlayers[channel] = player;
  AppendObject(m_pPaddles[location]);
}

void NormalField::AddDummyPlayer(const char* name, uint32_t location) {
  if (!CanAddPlayer() || location >= MAX_LOCATIONS) return;
  Player* player = new Player(name, m_pPaddles[location]);
  if (player == nullptr) return;
  StorePlayer(player);
  AppendObject(m_pPaddles[location]);
}

void NormalField::AddAiPlayer(uint32_t location, uint32_t difficulty) {
  QV_ASSERT_MSG(m_uNumPlayers < (MAX_LOCATIONS), "Can't add another player, too many are added.");
  if (location >= MAX_LOCATIONS) return;
  // After setup a replacement keeps the old player's slot, paddle and object entry, so nothing is
  // appended. If nobody holds that paddle, the code below adds a new player instead.
  if (m_bSetup) {
    // The computer takes over the player at that place, name and all.
    for (uint32_t i = 0; i < m_uNumPlayers && i < MAX_LOCATIONS; ++i) {
      Player* old = m_pPlayers[i];
      if (old == nullptr || old->GetPaddle() != m_pPaddles[location]) continue;
      auto* computer = new AiPlayer(old->GetName(), m_pPaddles[location], this, difficulty);
      if (computer == nullptr) return;
      m_pPlayers[i] = computer;
      for (LocalPlayer*& local : m_pLocalPlayers)
        if (local == old) local = nullptr;
      // Deleted last: the replacement was built from its name, and the channel entry that Update
      // would step had to be cleared first.
      delete old;
      return;
    }
  }
  if (m_uNumPlayers >= MAX_LOCATIONS) return;
  auto* computer = new AiPlayer("Computer", m_pPaddles[location], this, difficulty);
  if (computer == nullptr) return;
  StorePlayer(computer);
  AppendObject(m_pPaddles[location]);
}

Ball* NormalField::CreateBall(uint32_t speed) {
  QV_ASSERT_MSG(m_uNumBalls < (MAX_BALLS - 1), "Can't add another ball, too many are added.");
  if (m_uNumBalls >= MAX_BALLS) return nullptr;
  Ball* ball = new Ball(speed);
  if (ball == nullptr) return nullptr;
  // The index given here also selects the ball's entry in m_pLastHitters, so balls must not be
  // reordered.
  m_pBalls[m_uNumBalls++] = ball;
  AppendObject(ball);
  return ball;
}

void NormalField::AddBall(uint32_t speed) {
  Ball* ball = CreateBall(speed);
  if (ball == nullptr) return;
  // Without players there is nobody to serve to; location 0 stands in.
  const uint32_t random = qv::GetGlobalRandom32();
  // The remainder is used as a location, not as a player index: with two players the ball is
  // served for location 0 or 1.
  Serve(ball, m_uNumPlayers != 0 ? random % m_uNumPlayers : 0);
}

// Without Serve no velocity is set here, no serve is counted and observers hear no BallServed.
void NormalField::AddUnservedBall(uint32_t speed) { CreateBall(speed); }

uint32_t NormalField::GetBallIndex(const Ball* ball) {
  for (uint32_t i = 0; i < m_uNumBalls; ++i)
    if (m_pBalls[i] == ball) return i;
  QV_ASSERT_MSG(false, "Ball not found!");
  return m_uNumBalls;
}

// Only for locations 0 to 3, the size of kSideColours. A negative team means that no roster colour
// applies.
void NormalField::ColourSide(uint32_t location) {
  Paddle* paddle = m_pPaddles[location];
  const int32_t team = GetLocationTeam(location);
  if (team < 0) {
    paddle->SetColour(kSideColours[location]);
    return;
  }
  RosterMember member;
  RosterHandler::GetInstance().GetTeamMember(&member, team);
  paddle->SetColour(GetLocationJersey(location) == 0 ? member.GetHomeColour() : member.GetAwayColour());
}

void NormalField::SetupField() {
  QV_ASSERT_MSG(GetNumberOfPlayers() != 0, "The field can't be setup until all the players are added.");
  for (Wall* wall : m_pWalls) AppendObject(wall);
  for (uint32_t location = 0; location < 4; ++location) {
    ColourSide(location);
    Paddle* paddle = m_pPaddles[location];
    const float halfWidth = paddle->GetWidth() / 2.0f;
    const float halfHeight = paddle->GetHeight() / 2.0f;
    // The index is the location: right, left, negative y, positive y. A paddle 20 wide at location
    // 0 is centred at 940, so its outer edge lies at 950, 50 short of the wall.
    const Vec4 positions[4] = {Vec4(kSideReach - halfWidth, 0, 0), Vec4(halfWidth - kSideReach, 0, 0),
                               Vec4(0, halfHeight - kSideReach, 0), Vec4(0, kSideReach - halfHeight, 0)};
    paddle->SetPosition(positions[location]);
  }
  for (uint32_t location = 4; location < MAX_LOCATIONS; ++location) {
    Paddle* paddle = m_pPaddles[location];
    // The other paddles wait beyond the left wall's face at -1000. Location 4 gets colour
    // 0xFFD2F0; with a paddle height of 100 it sits at y 400 and location 5 at 550.
    paddle->SetColour(kBenchColourBase - 16 * location);
    paddle->SetPosition(
        Vec4(kBenchX, paddle->GetHeight() * static_cast<float>(location - 4) * 1.5f + kBenchY, 0));
  }
  for (uint32_t location = 0; location < 4; ++location) {
    Wall* wall = m_pWalls[location];
    // Half the thickness is added so that the inner face lies exactly on the reach: a wall 40 wide
    // is centred at 1020 with its face at 1000.
    const float alongX = kWallReachX + wall->GetWidth() / 2.0f;
    const float alongY = kWallReachY + wall->GetHeight() / 2.0f;
    const Vec4 positions[4] = {Vec4(alongX, 0, 0), Vec4(-alongX, 0, 0), Vec4(0, -alongY, 0), Vec4(0, alongY, 0)};
    wall->SetPosition(positions[location]);
  }
  m_bSetup = true;
  QuibAccess& quib = GetQuibAccess();
  // The flag prevents a second request if setup runs again. Availability is tested first because
  // the lobby link is then used without a null check.
  if (m_uFieldType == kTypeLocal && !m_bKeepAliveRequested && quib.GetState() >= kSuspended &&
      quib.IsLobbyPersistentAvailable()) {
    m_bKeepAliveRequested = true;
    GetPersistentLobbyLink()->RequestKeepAlive();
  }
  for (uint32_t channel = 0; channel < MAX_CHANNELS; ++channel)
    if (m_pLocalPlayers[channel] != nullptr) AwardAchievement(m_pLocalPlayers[channel], kAchievementFieldSetUp);
}

void NormalField::Update() {
  if (m_uState != kWaiting && m_uState != kRunning) return;
  const uint64_t now = GetAppMilliseconds();
  // A clock that stands still or runs backwards gives 0 instead of wrapping to a huge unsigned
  // value. The cap keeps a long stall from becoming one big jump; time beyond it is dropped, since
  // m_LastUpdateMs still moves to now.
  uint64_t elapsed64 = now > m_LastUpdateMs ? now - m_LastUpdateMs : 0;
  const uint32_t elapsed = static_cast<uint32_t>(elapsed64 < kMaxStepMs ? elapsed64 : kMaxStepMs);

  m_uPeriodMs += elapsed;
  // Time beyond the period's length is not carried over. The last change happens at
  // kLastPeriodChange, so the period ends up at most one above it.
  if (m_uPeriod <= kLastPeriodChange && m_uPeriodMs >= kPeriodMs) {
    ++m_uPeriod;
    m_uPeriodMs = 0;
    for (uint32_t i = 0; i < m_uNumPlayers; ++i) {
      m_pPlayers[i]->m_uPeriodScore = 0;
      Notify([&](FieldObserver& o) { o.PeriodChanged(m_uPeriod); });
    }
  }
  for (LocalPlayer* local : m_pLocalPlayers)
    if (local != nullptr) local->ControllerStep();
  // Controllers are stepped even when no time has passed, but nothing moves. m_LastUpdateMs stays
  // as it is, so the next call measures from the same moment.
  if (elapsed == 0) return;

  for (uint32_t i = 0; i < m_uNumPlayers; ++i) m_pPlayers[i]->Update(elapsed);
  const uint32_t objects = m_uNumObjects < MAX_OBJECTS ? m_uNumObjects : MAX_OBJECTS;
  for (uint32_t i = 0; i < objects; ++i) m_Objects[i]->Step(elapsed);
  for (uint32_t i = 0; i + 1 < objects; ++i) {
    VoroObject* a = m_Objects[i];
    if (!a->HasMoved()) continue;
    // Starting behind i keeps an object from meeting itself and a pair from being handled twice.
    for (uint32_t j = i + 1; j < objects; ++j) HandleCollision(a, m_Objects[j]);
    a->ClearMoved();
  }
  PostUpdate();
  m_LastUpdateMs = now;
}

void NormalField::HandleCollision(VoroObject* a, VoroObject* b) {
  const float aLeft = a->GetPosition().x - a->GetWidth() / 2.0f, aRight = aLeft + a->GetWidth();
  const float aTop = a->GetPosition().y - a->GetHeight() / 2.0f, aBottom = aTop + a->GetHeight();
  const float bLeft = b->GetPosition().x - b->GetWidth() / 2.0f, bRight = bLeft + b->GetWidth();
  const float bTop = b->GetPosition().y - b->GetHeight() / 2.0f, bBottom = bTop + b->GetHeight();
  // The comparisons are strict, so touching edges count as contact: a right edge at 1000 meets a
  // left edge at 1000.
  if (aLeft > bRight || bLeft > aRight || aTop > bBottom || bTop > aBottom) return;
  // The two swaps leave a ball in front of a paddle and a wall last, so three branches cover every
  // mixed pair. Two objects of the same kind fall through without effect.
  if (a->GetTag() == kTagPaddle && b->GetTag() == kTagBall) std::swap(a, b);
  if (a->GetTag() == kTagWall && b->GetTag() != kTagWall) std::swap(a, b);
  if (a->GetTag() == kTagBall && b->GetTag() == kTagPaddle)
    BallHitPaddle(static_cast<Ball*>(a), static_cast<Paddle*>(b));
  else if (a->GetTag() == kTagBall && b->GetTag() == kTagWall)
    HandleBallAndWallCollision(static_cast<Ball*>(a), static_cast<Wall*>(b));
  else if (a->GetTag() == kTagPaddle && b->GetTag() == kTagWall)
    a->SetVelocity(Vec4());
}

void NormalField::BallHitPaddle(Ball* ball, Paddle* paddle) {
  Telemetry("Ball.Paddle");
  const Vec4& at = paddle->GetPosition();
  const Vec4& position = ball->GetPosition();
  Vec4 velocity = ball->GetVelocity();
  const bool alongY = paddle->GetOrientation() == 1;
  // True only while the ball moves outward, towards the side the paddle stands on. A ball still
  // overlapping after its bounce already moves inward; turning it again would send it back into
  // the paddle.
  const bool towards = alongY ? (at.x < 0 && velocity.x < 0) || (at.x > 0 && velocity.x > 0)
                              : (at.y < 0 && velocity.y < 0) || (at.y > 0 && velocity.y > 0);
  if (towards) {
    const float speed = velocity.Length();
    // The deflection compares the far edges of ball and paddle along the
    // paddle's axis.
    if (alongY) {
      const float half = paddle->GetHeight() / 2.0f;
      velocity.x = -velocity.x;
      // With a paddle 100 high, a ball 20 high and equal centres, the factor is (10 - 50) / 50 =
      // -0.8, which adds -400 to velocity.y. It is zero when the two far edges are level.
      velocity.y += kDeflection * (position.y + ball->GetHeight() / 2.0f - at.y - half) / half;
    } else {
      const float half = paddle->GetWidth() / 2.0f;
      velocity.x += kDeflection * (position.x + ball->GetWidth() / 2.0f - at.x - half) / half;
      velocity.y = -velocity.y;
    }
    // Scaling back to the speed measured before the bounce means that a hit changes only the
    // direction.
    ball->SetVelocity(velocity.Normalized() * speed);
  }
  Player* player = nullptr;
  for (uint32_t i = 0; i < m_uNumPlayers && player == nullptr; ++i)
    if (m_pPlayers[i]->GetPaddle() == paddle) player = m_pPlayers[i];
  if (player == nullptr) return;
  const uint32_t index = GetBallIndex(ball);
  if (index < MAX_BALLS) m_pLastHitters[index] = player;
  player->SetHitStreak(player->m_uHitStreak + 1);
  // The streak bonus comes on top of the single credit below: the fifth hit in a row brings 2 + 1,
  // the twentieth 5 + 1, and later ones 1 each.
  switch (player->m_uHitStreak) {
    case 20: AwardGameplayCredit(player, 5); break;
    case 15: AwardGameplayCredit(player, 4); break;
    case 10: AwardGameplayCredit(player, 3); break;
    case 5: AwardGameplayCredit(player, 2); break;
    default: break;
  }
  AwardGameplayCredit(player, 1);
  ++player->m_uHits;
  Notify([&](FieldObserver& o) { o.StatEvent(kStatHits, player, 1); });
  Notify([&](FieldObserver& o) { o.PlayerHitBall(player); });
}

uint32_t NormalField::LocationOfWall(const Wall* wall) const {
  for (uint32_t location = 0; location < 4; ++location)
    if (m_pWalls[location] == wall) return location;
  return kNoLocation;
}

// A wall is a goal only while a player holds the paddle of the same location; otherwise it just
// reflects the ball. After a goal the ball is served again unless the match ends.
void NormalField::HandleBallAndWallCollision(Ball* ball, Wall* wall) {
  const uint32_t location = LocationOfWall(wall);
  Player* owner = GetPlayerAtLocation(location);
  if (owner == nullptr) {
    Telemetry("Ball.Wall");
    Vec4 velocity = ball->GetVelocity();
    if (location == 0 || location == 1) {
      velocity.x = -velocity.x;
    } else if (location == 2 || location == 3) {
      velocity.y = -velocity.y;
    } else {
      velocity = Vec4();
      QV_ASSERT_MSG(false, "Ball hit invalid wall location");
    }
    ball->SetVelocity(velocity);
    return;
  }
  Telemetry("Ball.Goal");
  Player* winner = nullptr;
  const uint32_t index = GetBallIndex(ball);
  Player* scorer = index < MAX_BALLS ? m_pLastHitters[index] : nullptr;
  if (scorer != nullptr) {
    // Putting the ball into one's own goal scores for nobody, yet still ends the owner's streak
    // below.
    if (scorer != owner) {
      PlayerScored(scorer);
      // Zero points to win means no score limit; such a match ends here only through the end
      // signal.
      if (m_uPointsToWin != 0 && scorer->m_uScore >= m_uPointsToWin) winner = scorer;
    }
    owner->SetHitStreak(0);
  }
  ++owner->m_uMisses;
  Notify([&](FieldObserver& o) { o.StatEvent(kStatMiss, owner, 1); });
  // A signalled end takes effect only at the next goal, and a win by points goes before it. In
  // both cases the ball is not served again.
  if (winner != nullptr)
    GameOver(winner);
  else if (IsEndOfMatchSignalled())
    GameOver(m_uNumPlayers != 0 ? m_pPlayers[0] : nullptr);
  else
    Serve(ball, location);
}

void NormalField::Serve(Ball* ball, uint32_t location) {
  ball->SetPosition(Vec4(0, 0, 0));
  // The low random byte, 0 to 255, becomes a sideways speed of -127 to 128. The total speed of a
  // serve therefore varies from 200 to about 237.
  const float c = static_cast<float>(static_cast<int32_t>(qv::GetGlobalRandom32() & 0xFF) - 127);
  const char* text = "Serve.WEST";
  Vec4 velocity(-kServeSpeed, c, 0);
  // The hitter is the side the ball flies away from. For location 0 it flies right and location 1
  // is credited; for location 2 it flies towards positive y, away from location 2, which is
  // credited itself. The defaults cover location 1 and all places without a side of their own.
  uint32_t hitterLocation = 0;
  switch (location) {
    case 0:
      text = "Serve.EAST";
      velocity = Vec4(kServeSpeed, c, 0);
      hitterLocation = 1;
      break;
    case 2:
      text = "Serve.NORTH";
      velocity = Vec4(c, kServeSpeed, 0);
      hitterLocation = 2;
      break;
    case 3:
      text = "Serve.SOUTH";
      velocity = Vec4(c, -kServeSpeed, 0);
      hitterLocation = 3;
      break;
    default:
      break;
  }
  Telemetry(text);
  ball->SetVelocity(velocity);
  if (Player* served = GetPlayerAtLocation(location)) {
    ++served->m_uServes;
    Notify([&](FieldObserver& o) { o.StatEvent(kStatServe, served, 1); });
  }
  const uint32_t index = GetBallIndex(ball);
  // Set even when nobody stands there: the null removes the hitter of the previous rally, who
  // could otherwise score from a ball not touched since the serve.
  if (index < MAX_BALLS) m_pLastHitters[index] = GetPlayerAtLocation(hitterLocation);
  Notify([&](FieldObserver& o) { o.BallServed(ball); });
}

void NormalField::PlayerScored(Player* player) {
  Telemetry("Score");
  // Both counters rise before observers are told, so they read the new score. The period score
  // goes back to 0 in Update at each period change.
  ++player->m_uScore;
  ++player->m_uPeriodScore;
  Notify([&](FieldObserver& o) { o.PlayerScored(player); });
}

void NormalField::GameOver(Player* winner) {
  Telemetry("Win");
  if (winner != nullptr && m_uFieldType == kTypeLocal)
    for (LocalPlayer* local : m_pLocalPlayers)
      if (local != nullptr) AwardAchievement(local, kAchievementLocalWin);
  Notify([&](FieldObserver& o) { o.GameOver(winner); });
  // Set after the observers were told, so during their call the field still has its earlier state.
  // From the next call on, Update returns at once.
  m_uState = kOver;
}

void NormalField::Shutdown() {
  WithdrawKeepAlive();
  RequestReturnFromSuspend();
}

// Rewards wants a channel, so the player is looked up among the local ones; for a computer or
// dummy player nothing happens.
void NormalField::AwardAchievement(Player* player, uint32_t id) {
  for (uint32_t channel = 0; channel < MAX_CHANNELS; ++channel)
    if (player != nullptr && m_pLocalPlayers[channel] == player) {
      Rewards::GetInstance().AwardAchievement(static_cast<int32_t>(channel), id);
      return;
    }
}

// Credits go by name rather than channel, so hits by computer and dummy players are passed on too.
void NormalField::AwardGameplayCredit(Player* player, uint32_t amount) {
  if (player != nullptr) Rewards::GetInstance().AwardGameplayCredit(player->GetName(), amount);
}

}  // namespace Voro
