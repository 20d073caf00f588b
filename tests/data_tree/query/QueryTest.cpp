/*
 * Tests the query language and the C++ wrappers around it. A query is compiled into a command and
 * run on a value, and the status tells what came back: a reference into the tree, a new value that
 * the caller must destroy, nothing, or an error. QueryRun bundles these steps, so many tests are
 * tables of document, query and expected outcome. The wrapper tests check shared ownership of
 * values and that results stay readable once the tree is unloaded.
 */
#include <string>

#include "../DtTest.h"
#include "data_tree/dt_wrappers.h"
#include "support/TestSupport.h"

using namespace dttest;

namespace {

// Compiles `query`, runs it on the root of `doc`, and keeps what came back.
struct QueryRun {
  dt_command_d* c = nullptr;
  dt_value_d* out = nullptr;
  int status = -1;
  // The query goes through "%s" so that a percent sign in it is not taken as a format. The outcome
  // of compiling is not checked here: a command that failed to compile is run all the same, and
  // tests rely on the run's status to show it.
  QueryRun(dt_value_d* target, const char* query, dt_parse_error_t cb = recordError) {
    dt_create_command(&c);
    dt_parse_command(c, cb, "%s", query);
    status = dt_query(target, c, &out);
  }
  ~QueryRun() {
    // Only DTQ_NEW_VALUE hands over ownership. A reference belongs to the queried tree, and
    // destroying it here would damage that tree.
    if (status == DTQ_NEW_VALUE && out) dt_destroy_value(DT_NO_DATATREE, out);
    dt_destroy_command(c);
  }
  std::string text() { return out ? format(out) : "<none>"; }
};

TEST(Query, LetterStrokeQueries) {
  Doc doc;
  std::string path = sbtest::sourceDir() + "/tests/data_tree/query/letter_a.task";
  ASSERT_EQ(DT_OK, dt_load_datatree_file(doc.d, path.c_str()));

  QueryRun lines(doc.root(), "from .lines select RAD =  .radii ,SEG = .segments");
  ASSERT_EQ(DTQ_NEW_VALUE, lines.status);
  EXPECT_EQ("[{RAD:[12,10.5],SEG:[{control_points_x:[0.5,1.5],control_points_y:[2,3.25]},"
            "{control_points_x:[40,41.75],control_points_y:[-1,0]}]},"
            "{RAD:[8],SEG:[{control_points_x:[100,0.125],control_points_y:[300,70000]}]}]",
            lines.text());

  // The selected records form a tree of their own, and the queries below run on it. Their outputs
  // point into lines.out, so lines has to outlive them; being declared first, it is destroyed
  // last.
  dt_value_d* first = element(lines.out, 0);
  QueryRun rad(first, "select .RAD");
  ASSERT_EQ(DTQ_REFERENCE, rad.status);
  EXPECT_EQ(member(first, "RAD"), rad.out);  // a reference into the tree
  QueryRun seg(first, "select .SEG");
  ASSERT_EQ(DTQ_REFERENCE, seg.status);

  // Index 1 is the segment with x values [40,41.75] and y values [-1,0], so "select
  // .control_points_y<0>" has to give -1.
  dt_value_d* segment = element(seg.out, 1);
  struct Case { const char* query; const char* array; uint32_t index; double value; } cases[] = {
      {"select .control_points_x<0>", "control_points_x", 0, 40},
      {"select .control_points_y<0>", "control_points_y", 0, -1},
      {"select .control_points_x<1>", "control_points_x", 1, 41.75},
      {"select .control_points_y<1>", "control_points_y", 1, 0}};
  for (const Case& c : cases) {
    QueryRun r(segment, c.query);
    ASSERT_EQ(DTQ_REFERENCE, r.status) << c.query;
    EXPECT_EQ(c.value, asDouble(r.out)) << c.query;
    EXPECT_EQ(element(member(segment, c.array), c.index), r.out) << c.query;
  }
}

// A missing member or an index past the end gives DTQ_NOTHING, while indexing a plain number, as
// in .p<0>, is an error. An index also works on an object and counts its members in order. _len_
// is computed and therefore a new value, but a real member of that name wins: {_len_: x} gives a
// reference to x.
TEST(Query, PathAccess) {
  Doc doc;
  struct Case { const char* data; const char* query; int status; const char* result; } cases[] = {
      {"{a: 5}", "select .a", DTQ_REFERENCE, "5"},
      {"{b: 5}", "select .a", DTQ_NOTHING, "<none>"},
      {"[1, 2]", "select .a", DTQ_NOTHING, "<none>"},
      {"[1, 2, 3]", "select ._len_", DTQ_NEW_VALUE, "3"},
      {"abcd", "select ._len_", DTQ_NEW_VALUE, "4"},
      {"{_len_: x}", "select ._len_", DTQ_REFERENCE, "x"},
      {"{a: 1}", "select ._this_.a", DTQ_REFERENCE, "1"},
      {"{control_points_x: [0.5, 1.5]}", "select .control_points_x<1>", DTQ_REFERENCE, "1.5"},
      {"{control_points_x: [0.5, 1.5]}", "select .control_points_x<2>", DTQ_NOTHING, "<none>"},
      {"{p: 1, q: 2}", "select <0>", DTQ_REFERENCE, "1"},
      {"{p: 1, q: 2}", "select < 1 >", DTQ_REFERENCE, "2"},
      {"{p: 1}", "select .p<0>", DTQ_ARRAY_OR_OBJECT_EXPECTED, "<none>"},
      {"{1: one}", "select .1", DTQ_REFERENCE, "one"},
      {"{a: {b: [x, {c: 7}]}}", "SELECT .a.b<1>.c", DTQ_REFERENCE, "7"},
      {"{a: 1}", "insert .a", DTQ_OK, "<none>"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(DT_OK, doc.load(c.data)) << c.data;
    QueryRun r(doc.root(), c.query);
    EXPECT_EQ(c.status, r.status) << c.query << " on " << c.data;
    EXPECT_EQ(c.result, r.text()) << c.query << " on " << c.data;
  }
  ASSERT_EQ(DT_OK, doc.load("{a: 5}"));
  QueryRun len(doc.root(), "select ._len_");
  // The length is a DT_INT even when small, whereas the text 1 would load as DT_BYTE.
  EXPECT_EQ(DT_INT, dt_value_type(len.out));
}

TEST(Query, CompileErrorsAreReportedAndShowWhenRun) {
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load("{a: [1, 2]}"));
  errors().clear();
  // No path is left after the failed index, so the command still runs but ends with
  // DTQ_PATH_EXPECTED.
  QueryRun noClose(doc.root(), "select <0");
  EXPECT_EQ(DTQ_PATH_EXPECTED, noClose.status);
  ASSERT_EQ(1u, errors().size());
  EXPECT_EQ("Right angle bracket expected", errors()[0].message);
  errors().clear();
  // Only the broken index is dropped. The .a before it stays compiled, so the run succeeds and
  // yields the whole array.
  QueryRun partial(doc.root(), "select .a<0");
  EXPECT_EQ(1u, errors().size());
  EXPECT_EQ(DTQ_REFERENCE, partial.status);
  EXPECT_EQ("[1,2]", partial.text());
  errors().clear();
  // Here x is taken as the name of a result member, which needs an equal sign. The report names
  // that missing sign, while the run fails for want of a constructor.
  QueryRun noEqual(doc.root(), "select x .a");
  EXPECT_EQ(DTQ_CONSTRUCTOR_EXPECTED, noEqual.status);
  ASSERT_EQ(1u, errors().size());
  EXPECT_EQ(uint32_t(DTQ_EQUAL_SIGN_EXPECTED), errors()[0].status);
  QueryRun noExpr(doc.root(), "from .a where select _this_");
  EXPECT_EQ(DTQ_EXPRESSION_EXPECTED, noExpr.status);
  // The document has no m, and a missing source gets the same status as one that is not an array.
  // The where after select is accepted.
  QueryRun notArray(doc.root(), "from .m select .v where .m is object_t");
  EXPECT_EQ(DTQ_ARRAY_EXPECTED, notArray.status);
}

// An element for which select finds nothing adds no entry, so [{v: 1}, {w: 2}] gives [1]. A bare
// path in where tests for presence. Mind that "and" does not bind tighter than "or": ".v eq 2 or
// .w eq 1 and .v lt 2" groups as (v is 2 or w is 1) and v below 2, which keeps only 1. With the
// parentheses on the right-hand part, 2 is kept as well.
TEST(Query, FromWhereSelect) {
  Doc doc;
  struct Case { const char* data; const char* query; const char* result; } cases[] = {
      {"{l: [{v: 1}, {v: 2}, {v: 3}]}", "from .l where .v gt 1 select .v", "[2,3]"},
      {"{l: [{v: 1}]}", "from .l select x = .v", "[{x:1}]"},
      {"{l: [{v: 1}, {w: 2}]}", "from .l select .v", "[1]"},
      {"{l: [{k: 1}, {k: 300}, {k: 70000}, {k: 0.5}, {k: x}]}", "from .l where .k is integer_t select .k",
       "[1,300,70000]"},
      {"{l: [{k: 0.5}, {k: 0.123456789}, {k: 2}]}", "from .l where .k IS float_t select .k", "[0.5,0.123456789]"},
      {"{l: [{k: {z: 1}}, {k: {y: 1}}, {k: 3}]}", "from .l where .k has z select .k", "[{z:1}]"},
      {"{l: [{v: 1, w: 1}, {v: 2, w: 9}, {v: 3, w: 1}]}", "from .l where .v gt 1 and .w eq 1 select .v", "[3]"},
      {"{l: [{v: 1, w: 1}, {v: 2, w: 9}, {v: 3, w: 1}]}", "from .l where .v eq 2 or .w eq 1 and .v lt 2 select .v",
       "[1]"},
      {"{l: [{v: 1, w: 1}, {v: 2, w: 9}, {v: 3, w: 1}]}", "from .l where .v eq 2 or (.w eq 1 and .v lt 2) select .v",
       "[1,2]"},
      {"{l: [{v: level}, {v: next}, {v: x}]}", "from .l where .v ne next select .v", "[level,x]"},
      {"{l: [{v: level}, {v: next}]}", "from .l where .v eq level select .v", "[level]"},
      {"{l: [{v: 1}, {}, {v: 3}]}", "from .l where .v select .v", "[1,3]"},
      {"{l: [[1, 2], [3], []]}", "from .l where ._len_ ge 1 select <0>", "[1,3]"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(DT_OK, doc.load(c.data)) << c.data;
    QueryRun r(doc.root(), c.query);
    EXPECT_EQ(DTQ_NEW_VALUE, r.status) << c.query;
    EXPECT_EQ(c.result, r.text()) << c.query;
  }
}

// The numbers 70000, -5, 200 and 40000 load as DT_INT, DT_SHORT, DT_BYTE and DT_USHORT, so sorting
// by type or by stored bytes would misplace them. The sort key is looked up in the selected record
// even when orderby is written before select: .K exists only once "K = .k" has been applied.
TEST(Query, OrderbySortsIntegersByValue) {
  Doc doc;
  struct Case { const char* data; const char* query; const char* result; } cases[] = {
      {"{l: [{v: 3}, {v: 1}, {v: 2}]}", "from .l select .v orderby ._this_", "[1,2,3]"},
      {"{l: [{v: 256}, {v: 1}, {v: 300}, {v: 2}]}", "from .l select .v orderby ._this_", "[1,2,256,300]"},
      {"{l: [{v: 70000}, {v: -5}, {v: 200}, {v: 40000}]}", "from .l select .v ORDERBY ._this_",
       "[-5,200,40000,70000]"},
      {"{l: [{n: b, k: 2}, {n: a, k: 1}, {n: c, k: 0}]}", "from .l select N = .n, K = .k orderby .N",
       "[{N:a,K:1},{N:b,K:2},{N:c,K:0}]"},
      {"{l: [{n: b, k: 2}, {n: a, k: 1}, {n: c, k: 0}]}", "from .l orderby .K select N = .n, K = .k",
       "[{N:c,K:0},{N:a,K:1},{N:b,K:2}]"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(DT_OK, doc.load(c.data)) << c.data;
    QueryRun r(doc.root(), c.query);
    EXPECT_EQ(DTQ_NEW_VALUE, r.status) << c.query;
    EXPECT_EQ(c.result, r.text()) << c.query;
  }
}

TEST(Query, NestedFromRunsTheInnerCommandFirst) {
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load("{lines: [{segments: [{x: 1}, {x: 2}]}, {segments: [{x: 3}]}]}"));
  // The inner command yields the two segments arrays, and the outer one measures each: lengths 2
  // and 1.
  QueryRun r(doc.root(), "from from .lines select .segments select _len_ = ._len_");
  EXPECT_EQ(DTQ_NEW_VALUE, r.status);
  EXPECT_EQ("[{_len_:2},{_len_:1}]", r.text());
  // Here .segments is an array, and x belongs to its elements one level down, so nothing matches.
  // The result is then an empty new array, not DTQ_NOTHING.
  QueryRun deeper(doc.root(), "from from .lines where .segments has x select .segments select .x");
  EXPECT_EQ(DTQ_NEW_VALUE, deeper.status);
  EXPECT_EQ("[]", deeper.text());
}

TEST(Query, MisplacedStatementsAndBadExpressionsEndWithAnError) {
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load("{l: [{v: 1}, {v: 2}], s: x}"));
  struct Case { const char* query; int status; } cases[] = {
      {"where .v gt 1", DTQ_MISPLACED_STATEMENT},
      {"orderby .v", DTQ_MISPLACED_STATEMENT},
      {"from .l where .v gt 1", DTQ_MISPLACED_STATEMENT},
      {"from select .v", DTQ_MISPLACED_STATEMENT},
      {"from .s select .v", DTQ_ARRAY_EXPECTED},
      {"from .l where (.v gt 1 select .v", DTQ_INVALID_EXPRESSION},
      {"from .l where .v gt 1) select .v", DTQ_INVALID_EXPRESSION},
      {"from .l where .v gt select .v", DTQ_INVALID_EXPRESSION},
      {"from .l where (.v gt 1) gt 1 select .v", DTQ_INVALID_EXPRESSION},
      {"from .l where .v = 1 select .v", DTQ_MISPLACED_STATEMENT},  // compiling stops at =
      {"from .l select .v orderby .w", DTQ_NOTHING},
      {"from .l select .v, ", DTQ_NEW_VALUE},
  };
  for (const Case& c : cases) {
    // Without a callback compile errors go unreported, so the run's status alone has to show them.
    QueryRun r(doc.root(), c.query, nullptr);
    EXPECT_EQ(c.status, r.status) << c.query;
  }
}

// Nested froms compile, run and are destroyed recursively: past the depth
// limit the command is refused with a status instead of exhausting the stack.
TEST(Query, NestedFromsBeyondTheDepthLimitAreRefused) {
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load("{l: [1, 2]}"));
  // Two levels, for example, give "from from .l select ._this_ select ._this_".
  auto nested = [](int levels) {
    std::string q;
    for (int i = 0; i < levels; ++i) q += "from ";
    q += ".l";
    for (int i = 0; i < levels; ++i) q += " select ._this_";
    return q;
  };
  QueryRun deepest(doc.root(), nested(DT_MAX_DEPTH).c_str());
  EXPECT_EQ(DTQ_NEW_VALUE, deepest.status);
  EXPECT_EQ("[1,2]", deepest.text());
  for (int levels : {int(DT_MAX_DEPTH) + 1, 20000}) {
    errors().clear();
    QueryRun r(doc.root(), nested(levels).c_str());
    EXPECT_EQ(DTQ_TOO_DEEP, r.status) << levels;
    EXPECT_EQ(nullptr, r.out);
    ASSERT_FALSE(errors().empty());
    // Only the last report is checked; the number of reports before it is left open.
    EXPECT_EQ(uint32_t(DTQ_TOO_DEEP), errors().back().status);
  }
}

TEST(Query, LongCommandTextIsNotCut) {
  Doc doc;
  std::string key(1500, 'k');
  ASSERT_EQ(DT_OK, doc.load("{" + key + ": 9}"));
  QueryRun r(doc.root(), ("select ." + key).c_str());
  EXPECT_EQ(DTQ_REFERENCE, r.status);
  EXPECT_EQ("9", r.text());
}

// ---- wrappers ----

TEST(Wrappers, CopiesShareOneValueDestroyedOnce) {
  dt::Value a(DT_NO_DATATREE, "[%d, %s]", 1, "two");
  ASSERT_FALSE(a.isNull());
  {
    dt::Value b(a);
    EXPECT_TRUE(a == b);
    dt::Value c;
    c = b;
    EXPECT_EQ("[1,two]", c.toString(true));
  }
  EXPECT_EQ("[1,two]", a.toString(false));  // the no-document handle is always compact
  dt::Value other;
  other.cloneFrom(a);
  // The operators == and != ask whether two holders share one value, while equals compares
  // content. A clone is therefore different yet equal.
  EXPECT_TRUE(other != a);
  EXPECT_TRUE(other.equals(a));
  dt::Value shared(other);
  other.cloneFrom(a);
  EXPECT_EQ("[1,two]", shared.toString(true));  // the other holder keeps its value
  other.setNull();
  EXPECT_TRUE(other.isNull());
}

TEST(Wrappers, TypedStringKeyFindsItsMember) {
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load("{x0: found, y: 1}"));
  dt::Value key(doc.d, nullptr, uint32_t(DT_STRING), "x0");
  dt_value_d* v = nullptr;
  int32_t pos = -1;
  ASSERT_EQ(DT_OK, dt_find_object_member_by_key(doc.d, dt_root_as_object(doc.d), key, &v, &pos));
  EXPECT_EQ("found", asString(v));
  dt::Value s(doc.d, nullptr, uint32_t(DT_SHORT), 300);
  EXPECT_EQ(DT_SHORT, dt_value_type(s));
  // As with DT_OBJECT in the C interface, a container type alone creates a null value.
  dt::Value arr(doc.d, nullptr, uint32_t(DT_ARRAY));
  EXPECT_EQ(DT_NULL, dt_value_type(arr));
}

TEST(Wrappers, QueryResultsOutliveTheTree) {
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load("{a: [1], l: [{v: 2}]}"));
  dt::Command select("select .%s", "a");
  dt::Value got = select.query(doc.root());
  dt::Command from("from .l select .v");
  dt::Value made;
  EXPECT_EQ(DTQ_NEW_VALUE, from.query(doc.root(), made));
  dt::Value keep(made);
  EXPECT_EQ(DTQ_NOTHING, dt::Command("select .zz").query(doc.root(), made));
  EXPECT_TRUE(made == keep);  // a failed query leaves the output as it was
  // In the C interface "select .a" gives a reference into the tree. The wrapper's result must not
  // depend on the tree's memory, so both results are read only after unloading.
  dt_unload_datatree(doc.d);
  EXPECT_EQ("[1]", got.toString(true));
  EXPECT_EQ("[2]", made.toString(true));
}

TEST(Wrappers, SyntaxErrorPrintsOneReport) {
  testing::internal::CaptureStdout();
  dt::Command bad("select <0");
  std::string out = testing::internal::GetCapturedStdout();
  // The first and last positions of the heading differ if it is printed twice.
  EXPECT_EQ(out.find("Parsing error."), out.rfind("Parsing error."));
  EXPECT_NE(std::string::npos, out.find("Error code: 5, error message: Right angle bracket expected"));
}

}  // namespace
