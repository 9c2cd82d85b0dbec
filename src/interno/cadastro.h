// The library's internal interface to its faces (see banco.h): a ledger created and its users and
// master rows kept as the library reads them. From the schema (model/schema.h): schema::create
// (a new ledger, on either engine), schema::addSampleMasterData, the widths of codes and texts
// (kCodeWidth...) and schema::atualizar (the tables of newer features added to an older ledger).
// From the passwords (frame/password.h): the hash a user's password is stored as.
#pragma once

#include "frame/password.h"
#include "model/schema.h"
