// The database file: tables, columns, widths and indexes, and the sample master data.
#pragma once

#include <string>

#include "frame/engine.h"

namespace fluxora::schema {

constexpr int kCodeWidth = 31;
constexpr int kDocumentWidth = 15;
constexpr int kHistoryWidth = 50;
constexpr const char* kTransferType = "001";
constexpr const char* kTransferTypeName = "TRANSFERÊNCIA ENTRE CONTAS";

// Creates every table, default, constraint and index in an empty database, with the single
// Serial row at 0.
void create(engine::Connection& db);

// Adds a sample chart of accounts, revenue/expense types, centres and partners.
void addSampleMasterData(engine::Connection& db);

// Adds a user whose password is stored as an Argon2id hash; an Id or a login (in any case)
// already present is refused by the engine's constraint.
void addUser(engine::Connection& db, int32_t id, const std::string& login,
             const std::string& password, const std::string& name);

}  // namespace fluxora::schema
