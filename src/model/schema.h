// The ledger's database: tables, columns, widths and indexes on each engine, and the sample
// master data.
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
// Serial row at 0. On a server, `readRole` (when it exists) is granted reading of every table:
// hosts' queries run under it.
void create(engine::Connection& db, const std::string& readRole = "fluxora_leitura");

// Brings a ledger made before the bank reconciliation up to the current tables: creates the
// reconciliation's tables it lacks (with their indexes; on a server granted to `readRole`), in
// one transaction, and changes nothing else. Does nothing on a ledger that has them.
void atualizar(engine::Connection& db, const std::string& readRole = "fluxora_leitura");

// True when the ledger has the table `tabela` (in any case).
bool existeTabela(engine::Connection& db, const std::string& tabela);

// The statements create() runs for an engine, each ended by ";\n".
std::string ddlText(engine::Connection::Kind kind);

// Adds a sample chart of accounts, revenue/expense types, centres and partners.
void addSampleMasterData(engine::Connection& db);

// Adds a user whose password is stored as an Argon2id hash; an Id or a login (in any case)
// already present is refused by the engine's constraint.
void addUser(engine::Connection& db, int32_t id, const std::string& login,
             const std::string& password, const std::string& name);

}  // namespace fluxora::schema
