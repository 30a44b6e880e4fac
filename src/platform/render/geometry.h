#pragma once
/// @file
/// Outline and triangle helpers for filled shapes. Pure functions on glm vectors: no drawing,
/// no engine state. Outlines are closed polygons (the last point joins the first).

#include <span>
#include <vector>

#include <glm/glm.hpp>

namespace engine::geometry {

/// Twice the signed area: positive for counter-clockwise points in a y-up frame.
float signedArea2(std::span<const glm::vec2> pts);
bool isConvex(std::span<const glm::vec2> pts);

/// Appends an ellipse centred at `c` with radii `r`, starting at angle 0, counter-clockwise.
void appendEllipse(glm::vec2 c, glm::vec2 r, int segments, std::vector<glm::vec2>& out);
/// Appends a rectangle of half extents `half` centred at the origin with rounded corners of
/// `radius` (clamped to the shorter half extent), counter-clockwise.
void appendRoundedRect(glm::vec2 half, float radius, int segmentsPerCorner, std::vector<glm::vec2>& out);

/// Drops points that repeat their predecessor (closer than `epsilon`), including a last point
/// equal to the first.
void dropRepeats(std::vector<glm::vec2>& pts, float epsilon = 1e-4f);

/// Triangulates a simple polygon (either winding) by ear clipping; appends index triples into
/// `pts` offset by `base`. Returns false (appending nothing) for fewer than 3 points or a
/// polygon with no ear (self-intersecting or degenerate).
bool triangulate(std::span<const glm::vec2> pts, int base, std::vector<int>& indices);

/// Number of segments that keeps a circle of `radiusPx` pixels round: about one per 3 pixels
/// of circumference, between 8 and 256.
int circleSegments(float radiusPx);

}  // namespace engine::geometry
