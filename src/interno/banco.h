// The library's internal interface to its own faces (the tool, the web face, the automation
// contract, the exports and imports): the database as they read and maintain it directly, beside
// the public operations of include/fluxora/. A face includes the library's headers only through
// src/interno/; what it may use of each is named here, and nothing else of them is the faces'.
//
// From the engine layer (frame/engine.h): engine::Connection and engine::open with
// engine::OpenOptions (a file or a server URI), engine::Sql (every value bound), engine::Cursor
// and engine::Value, the connection's Kind, engine::shownTarget (a URI without its credentials),
// engine::interruptHostQueries and the engine's error numbers (kCode...).
// From the thread's connection (frame/session.h): requireDatabase (the connection InicializarFX
// opened on the calling thread), threadSession's logged-in user (userId, userName),
// databaseOptions and databasePasswordSetting/isSet (the database password settings),
// esquecerUltimaMensagem (a message box a face has told in its own words).
// From the transactions (frame/transaction.h): CDaoTrans, for a unit of work of many operations
// (each operation's own transaction nests in it).
// From the value conversions (frame/convert.h): NullToStr, VarToBool, toInt32, DataSQL and their
// kin, reading a Recordset's values as the library does.
#pragma once

#include "frame/convert.h"
#include "frame/engine.h"
#include "frame/session.h"
#include "frame/transaction.h"
