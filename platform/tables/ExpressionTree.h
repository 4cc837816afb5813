#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/tables/Expression.h"

// The compiled form of an expression, shared by the evaluator and by the
// translation of filters into SQL (ExpressionSql).
namespace talomir {

enum class Op : std::uint8_t {
  Const, Name, Neg, Not, Add, Sub, Mul, Div, Concat,
  Eq, Ne, Lt, Gt, Le, Ge, And, Or, Xor,
  Upper, Lower, Clip, Left, Len, SubStr, InString, Match
};

struct Expr::Node {
  Op op = Op::Const;
  int height = 1;  // levels of the tree below and including this node
  Value constant;
  QString name;
  std::vector<std::unique_ptr<Node>> args;
  // MATCH with a constant pattern and mode: the pattern prepared once.
  bool matchPrepared = false;
  bool matchNoCase = false;
  QString matchPattern;
};

}  // namespace talomir
