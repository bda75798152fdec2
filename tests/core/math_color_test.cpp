/*
 * Checks rotations, angle wrapping, matrices, colours, analytics parameters and date text against
 * hand-worked values, a second way of computing them, or a round trip back to the input. Vector
 * results go through one tolerance helper, while the wrapping test compares raw bits because its
 * short cuts must not change even the last one. The tests share no state, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/color.h"
#include "core/math.h"
#include "core/services.h"

using namespace kr;

// Compares per component, so a failure names the axis that is off. The default tolerance suits
// unit-sized values; angles in degrees pass a wider one.
static void expectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Math, YawTurnsForwardTowardsPlusX) {
    expectNear(fromEuler({0, 90, 0}) * Vec3::forward(), {1, 0, 0});
    expectNear(fromEuler({0, -90, 0}) * Vec3::forward(), {-1, 0, 0});
    // A positive pitch tips the forward axis down, as with a camera looking at the ground.
    expectNear(fromEuler({90, 0, 0}) * Vec3::forward(), {0, -1, 0});
}

TEST(Math, EulerOrderIsRollThenPitchThenYaw) {
    Quat q = fromEuler({30, 45, 60});
    // The rightmost factor acts first: roll 60, then pitch 30, then yaw 45.
    Quat byHand =
        angleAxis(45, Vec3::up()) * angleAxis(30, Vec3::right()) * angleAxis(60, Vec3::forward());
    // A quaternion and its negation are the same rotation, so the dot product may be 1 or -1; the
    // absolute value accepts both.
    EXPECT_NEAR(std::fabs(dot(q, byHand)), 1.f, 1e-5f);
}

TEST(Math, EulerRoundTripsAndWraps) {
    const Vec3 cases[] = {{10, 20, 30}, {0, 270, 0}, {350, 5, 0}, {45, 181, 359}};
    for (Vec3 e : cases) {
        Vec3 back = toEuler(fromEuler(e));
        // Compares the rotations and not the angles, since different Euler triples can describe
        // the same rotation. Only yaw is held to a range, [0, 360).
        EXPECT_NEAR(angleBetween(fromEuler(back), fromEuler(e)), 0.f, 0.05f);
        EXPECT_GE(back.y, 0.f);
        EXPECT_LT(back.y, 360.f);
    }
    expectNear(toEuler(fromEuler({0, -90, 0})), {0, 270, 0}, 1e-2f);
}

TEST(Math, LookRotationAndBlends) {
    Quat q = lookRotation({1, 0, 1});
    EXPECT_NEAR(toEuler(q).y, 45.f, 1e-3f);
    EXPECT_EQ(lookRotation(Vec3::zero()), Quat::identity());
    Quat a = fromEuler({0, 10, 0}), b = fromEuler({0, 350, 0});
    // The shortest arc between 10 and 350 passes through 0, not 180.
    EXPECT_NEAR(toEuler(slerp(a, b, 0.5f)).y, 0.f, 1e-2f);
    EXPECT_NEAR(toEuler(slerp(a, b, 2.f)).y, 350.f, 1e-2f);  // t is clamped
    expectNear(lerp(Vec3{0, 0, 0}, Vec3{10, 0, 0}, 0.25f), {2.5f, 0, 0});
}

TEST(Math, AngleWrapping) {
    // The delta is target minus current, brought into (-180, 180]. From 10 to 350 is 340, which
    // becomes -20; from 0 to -180 is a half turn and comes out as +180.
    struct Case {
        float current, target, delta;
    } cases[] = {{10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {0, -180, 180}, {720, 45, 45}};
    for (auto c : cases)
        EXPECT_NEAR(deltaAngle(c.current, c.target), c.delta, 1e-4f)
            << c.current << "->" << c.target;
    EXPECT_NEAR(wrapAngle(-30), 330.f, 1e-4f);
    EXPECT_NEAR(wrapAngle(720), 0.f, 1e-4f);
}

TEST(Math, AngleWrappingIsFmodsToTheBit) {
    // The wrap takes short cuts within two turns: each must give fmod's result exactly.
    const auto byFmod = [](float d) {
        // fmod keeps the sign of its input: -30 stays -30, and adding 360 gives 330.
        float a = std::fmod(d, 360.f);
        if (a < 0) a += 360.f;
        // Needed for tiny negatives: -1e-30 + 360 rounds to exactly 360 in float, which must fold
        // to 0 to stay below a full turn.
        if (a >= 360.f) a -= 360.f;
        return a;
    };
    std::vector<float> angles = {-0.f, 0.f, 360.f, -360.f, 720.f, -720.f, 1e-30f, -1e-30f};
    for (float edge : {360.f, 720.f})
        for (float sign : {1.f, -1.f}) {
            // The floats directly inside and outside one and two turns, on both signs, are where a
            // short cut with a wrong comparison would first differ from fmod.
            angles.push_back(std::nextafter(sign * edge, 0.f));
            angles.push_back(std::nextafter(sign * edge, sign * 1e9f));
        }
    for (float d = -1500.f; d < 1500.f; d += 0.37f) angles.push_back(d);
    for (float d : angles) {
        const float want = byFmod(d), got = wrapAngle(d);
        // Comparing bytes tells -0 from 0, which == would treat as equal; fmod gives -0 for inputs
        // such as -0 and -360.
        EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << d;
    }
}

TEST(Math, MatrixInverseUndoesPlacement) {
    Mat4 m = Mat4::trs({1, 2, 3}, fromEuler({10, 70, 5}), {2, 2, 2});
    expectNear(m.inverse().transformPoint(m.transformPoint({0.5f, -1, 4})), {0.5f, -1, 4});
}

TEST(Color, HexToColor) {
    // Pairs are read as hex bytes over 255, so 85 is 133 / 255. Text with no usable digits,
    // whether empty or "zz", is expected to give opaque black.
    struct Case {
        const char* text;
        Color want;
    } cases[] = {
        {"FF0000", {1, 0, 0, 1}},
        {"#0085FF", {0, 133 / 255.f, 1, 1}},
        {"0x58CCFF", {88 / 255.f, 204 / 255.f, 1, 1}},
        {"58CCFF80", {88 / 255.f, 204 / 255.f, 1, 128 / 255.f}},
        {"#58#CC0xFF", {88 / 255.f, 204 / 255.f, 1, 1}},  // markers anywhere are removed
        {"ffc701", {1, 199 / 255.f, 1 / 255.f, 1}},
        {"FFC7017", {1, 199 / 255.f, 1 / 255.f, 1}},  // alpha only with exactly 8 digits
        {"", {0, 0, 0, 1}},
        {"zz", {0, 0, 0, 1}},
    };
    for (auto& c : cases) {
        Color got = hexToColor(c.text);
        EXPECT_NEAR(got.r, c.want.r, 1e-6f) << c.text;
        EXPECT_NEAR(got.g, c.want.g, 1e-6f) << c.text;
        EXPECT_NEAR(got.b, c.want.b, 1e-6f) << c.text;
        EXPECT_NEAR(got.a, c.want.a, 1e-6f) << c.text;
    }
}

TEST(Color, HsvRoundTrip) {
    Hsv h = rgbToHsv({1, 0, 0, 0.5f});
    EXPECT_NEAR(h.h, 0, 1e-6f);
    EXPECT_NEAR(h.s, 1, 1e-6f);
    EXPECT_NEAR(h.v, 1, 1e-6f);
    // The grey has zero saturation and so no meaningful hue; it must still come back unchanged.
    // Alpha is not part of the trip, hence the 1 expected below.
    for (Color c : {Color{0.2f, 0.7f, 0.4f}, Color{0.9f, 0.1f, 0.8f}, Color{0.5f, 0.5f, 0.5f}}) {
        Hsv x = rgbToHsv(c);
        Color back = hsvToRgb(x.h, x.s, x.v);
        EXPECT_NEAR(back.r, c.r, 1e-5f);
        EXPECT_NEAR(back.g, c.g, 1e-5f);
        EXPECT_NEAR(back.b, c.b, 1e-5f);
        EXPECT_EQ(back.a, 1.f);
    }
}

TEST(Services, AnalyticsParamsKeepOrderAndNoDuplicates) {
    AnalyticsParams p;
    // Adding "b" again replaces its value where it stands: two entries remain, and "b" stays first
    // with 2.
    p.add("b", 1).add("a", std::string("x")).add("b", 2);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p.items()[0].first, "b");
    EXPECT_EQ(std::get<int32_t>(p.items()[0].second), 2);
}

TEST(Services, DateTimeTextRoundTrips) {
    std::time_t t = 1798012170;  // 2026-12-23 07:49:30 UTC
    EXPECT_EQ(formatDateTime(t), "12/23/2026 07:49:30");
    EXPECT_EQ(parseDateTime(formatDateTime(t)), t);
    // Covers an impossible month and a trailing character after a valid date, so the whole text
    // has to match, not just its start.
    for (const char* bad : {"0", "", "13/01/2026 00:00:00", "12/23/2026 07:49:30x", "garbage"})
        EXPECT_FALSE(parseDateTime(bad).has_value()) << bad;
}
