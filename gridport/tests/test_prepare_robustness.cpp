// Random models, including references to ids that no record has, odd face
// numbers in members and couples, repeated ids and coincident nodes, run
// through reference fixing and the whole writer in every mode. The run may
// fail with a message, but it never crashes or reads out of bounds (the
// sanitizers watch), and a successful run writes a file whose sections are
// consistent: declared counts match the records and every face of a volume
// mesh has a first cell.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gridport/core/fix_references.h"
#include "gridport/core/stages.h"
#include "gridport/tests/gridport_test_support.h"
#include "gridport/tests/mesh_builders.h"
#include "gridport/writers/case_writer.h"
#include "gridport/writers/writers.h"

using namespace gridport;

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

struct Random_Model {
    std::mt19937 rng;
    explicit Random_Model(unsigned seed) : rng(seed) {}
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(int percent) { return pick(0, 99) < percent; }

    void fill(Mesh_Model &m, const Run_Options &o) {
        const int nodes = pick(1, 40);
        // Mostly a small grid of points, so that elements share faces and
        // nodes coincide; sometimes a repeated id.
        for (int i = 0; i < nodes; ++i) {
            const int id = chance(5) ? pick(1, nodes) : i + 1;
            m.Add_Node(id, pick(0, 3), pick(0, 3), o.dimension == 2 ? 0 : pick(0, 3));
        }
        const int elements = pick(1, 30);
        const bool undefined_nodes = chance(15);
        for (int e = 0; e < elements; ++e) {
            int kind = pick(0, 7);
            int ids[MAX_ELEMENT_NODES];
            for (int &id : ids)
                id = undefined_nodes && chance(3) ? pick(nodes + 1, nodes + 5) : pick(1, nodes);
            const int id = chance(5) ? pick(1, elements) : e + 1;
            m.Add_Element(id, kind, ids);
        }
        const int groups = pick(0, 20);
        for (int g = 0; g < groups; ++g) {
            std::vector<Member> members;
            const int count = pick(0, 8);
            const bool nodes_only = chance(50);
            for (int k = 0; k < count; ++k) {
                Member member;
                member.member_kind = nodes_only ? MEMBER_NODE : pick(1, 3);
                member.index =
                    member.member_kind == MEMBER_NODE ? pick(1, nodes + 3) : pick(1, elements + 3);
                member.face_number = pick(-1, 7);
                members.push_back(member);
            }
            const char *names[] = {"inlet", "Inlet", "out", "wall", "solid", "sym", "x"};
            m.Add_Group(g + 1, names[pick(0, 6)], members);
            static const int types[] = {0, 0, 0, 1, 2, 3, 8, 10, 12, 31, 36};
            m.Set_Group_Type(g + 1, types[pick(0, 10)]);
        }
        const int couples = pick(0, 6);
        for (int c = 0; c < couples; ++c) {
            int children[MAX_COUPLE_CHILDREN], faces[MAX_COUPLE_CHILDREN];
            const int count = pick(0, 4);
            for (int j = 0; j < count; ++j) {
                children[j] = pick(1, elements + 2);
                faces[j] = pick(-1, 6);
            }
            m.Add_Face_Couple(pick(0, 1), pick(1, elements + 2), pick(-1, 6), count, children,
                              faces);
        }
    }
};

TEST(PrepareRobustness, RandomModelsInEveryModeEndCleanly) {
    gp_test::Scratch scratch;
    const std::string path = scratch.file("out.cas");
    int written = 0;
    for (unsigned seed = 1; seed <= 1500; ++seed) {
        Random_Model r(seed);
        Run_Options o;
        o.dimension = r.chance(25) ? 2 : 3;
        o.surface = r.chance(20);
        o.verbose = r.chance(30);
        o.couplings = r.chance(80);
        o.merge_nodes = r.chance(30);
        o.merge_tolerance = r.chance(50) ? 1e-8 : 1.5;
        o.zoning_method = r.chance(15) ? ZONING_NONE : ZONING_GROUP;
        Mesh_Model m(o);
        CaptureStderr();
        r.fill(m, o);
        int ok = m.Check_Mesh(o) && Fix_References(m, o);
        fileio::Output_File out;
        if (ok) ok = out.open(path);
        if (ok) ok = Prepare_Faces_And_Zones(m, o) && Write_Trellon(out, m, o, "TEST");
        if (ok)
            ok = out.commit();
        else
            out.abandon();
        GetCapturedStderr();
        if (!ok) continue;
        ++written;
        const gp_mesh::Case_File cf = gp_mesh::parse_case(gp_test::read_file(path));
        ASSERT_TRUE(cf.ok) << "seed " << seed << ": " << cf.error;
        EXPECT_EQ(cf.declared_nodes, static_cast<int>(cf.nodes.size())) << "seed " << seed;
        EXPECT_EQ(cf.declared_faces, static_cast<int>(cf.faces.size())) << "seed " << seed;
        if (!o.surface) {
            EXPECT_EQ(cf.declared_cells, static_cast<int>(cf.cell_types.size())) << "seed " << seed;
            for (const gp_mesh::Face_Record &f : cf.faces) {
                EXPECT_GE(f.c0, 1) << "seed " << seed;
                EXPECT_LE(f.c0, cf.declared_cells) << "seed " << seed;
                EXPECT_LE(f.c1, cf.declared_cells) << "seed " << seed;
                for (int n : f.nodes) {
                    EXPECT_GE(n, 1) << "seed " << seed;
                    EXPECT_LE(n, cf.declared_nodes) << "seed " << seed;
                }
            }
        }
    }
    // The generator is meant to reach the writer often, not only the checks.
    EXPECT_GT(written, 300) << written;
}

} // namespace
