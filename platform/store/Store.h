#pragma once
// The record-file store, all of it: what the rest of the program includes.
#include "platform/store/Connection.h"
#include "platform/store/Errors.h"
#include "platform/store/FileNames.h"
#include "platform/store/Location.h"
#include "platform/store/Folder.h"
#include "platform/store/Record.h"
#include "platform/store/RowScheme.h"
#include "platform/store/Schema.h"
#include "platform/store/Session.h"
#include "platform/store/TableDecl.h"
#include "platform/store/TableStore.h"
