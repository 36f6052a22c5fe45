// Glyph drawing through graphs: the draw step of the text engine for glyphs
// of texture caches and for substitute images. Picks one of five ways (a
// rotated or transformed quad, horizontal scaled, horizontal, vertical scaled,
// vertical), draws the edge pass before the body pass with the matching draw
// bright, and keeps the blend graph and draw area as the caller had them.
// Calls: HvDrawGraph, HvGraphicsDraw2D, HvGraphicsGraph, HvGraphicsState.
#include "HvFont.h"

#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "Public/HarvoDraw.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoMath.h"

namespace Harvo {

namespace {

// One drawing run over the glyph. Graph is what ways B to E draw from; Edge is 1 for the outline
// run and 0 for the body, and picks the texture half in way A and the drawn span in way E.
struct PASS {
    int Graph;
    int Edge;
};

struct CORNER {
    float X, Y;
};

int Trunc(double value)
{
    return Math_DoubleToInt(value);
}

// Way A: one quad per pass, turned about the rotation centre.
void DrawRotated(const FONT_HANDLE_RECORD* font, const FONT_GLYPH_ENTRY* glyph, const FONT_GLYPH_DRAW* d,
                 const PASS& pass)
{
    // Vertical text swaps the two rates here and does nothing else; the turn itself comes wholly
    // from Cos and Sin.
    float a = static_cast<float>(d->Vertical ? d->RateY : d->RateX);
    float c = static_cast<float>(d->Vertical ? d->RateX : d->RateY);
    float p = static_cast<float>(d->Pen), q = static_cast<float>(d->Line);
    float ox = glyph->DrawOffsetX, oy = glyph->DrawOffsetY, w = glyph->Width, h = glyph->Height;
    float x0, y0, x1, y1;
    if (glyph->Substitute) {
        // Pen and Line are already scaled while offsets and centre are not, so the pen is divided
        // by the rate, combined, then scaled back. With p 20, a 2, ox 3 and CenterX 5 this gives
        // (10 + 3 - 5) * 2 = 16. Both rates must be non-zero.
        x0 = (p / a + ox - d->CenterX) * a;
        y0 = (q / c + oy - d->CenterY) * c;
        x1 = (p / a + ox + w - d->CenterX) * a;
        y1 = (q / c + oy + h - d->CenterY) * c;
    } else {
        // Cache glyphs take a border of one texel on each side, so the quad starts one unit
        // earlier and is two units larger. The texture coordinates below grow by the same texel,
        // which keeps the glyph's size unchanged.
        x0 = (ox - 1 + p / a - d->CenterX) * a;
        y0 = (q / c + (oy - 1) - d->CenterY) * c;
        x1 = (p / a + (ox - 1) + (w + 2) - d->CenterX) * a;
        y1 = (q / c + (oy - 1) + (h + 2) - d->CenterY) * c;
    }
    // Added after the turn, so this is the screen point where the rotation centre lands.
    float bx = d->IntPos ? static_cast<float>(d->X) : d->XF;
    float by = d->IntPos ? static_cast<float>(d->Y) : d->YF;
    auto turn = [&](float x, float y) { return CORNER{x * d->Cos - y * d->Sin + bx, x * d->Sin + y * d->Cos + by}; };
    CORNER tl = turn(x0, y0), tr = turn(x1, y0), bl = turn(x0, y1), br = turn(x1, y1);
    if (glyph->Substitute) {
        // This call takes the corners around the outline, whereas the vertex list below goes top
        // left, top right, bottom left, bottom right. Swapping the two orders would cross the quad
        // over itself.
        RenderGraphQuadF(tl.X, tl.Y, tr.X, tr.Y, br.X, br.Y, bl.X, bl.Y, glyph->Slot, 1);
        return;
    }
    float uS = font->CacheTextureInvWidth, vS = font->CacheTextureInvHeight;
    int sl = d->SourceLeft, st = d->SourceTop, sr = sl + glyph->Width, sb = st + glyph->Height;
    // Both passes sample CacheTexture here and pass.Graph is not used: the edge image is read half
    // a texture width to the right of the body image. In a texture 1024 wide, a body texel at
    // column 32 has its edge texel at column 544.
    float shift = pass.Edge ? 0.5f : 0.0f;
    float ul = (sl - 1) * uS + shift, ur = (sr + 1) * uS + shift, vt = (st - 1) * vS, vb = (sb + 1) * vS;
    GRAPH_LIST_VERTEX vertices[4] = {
        {tl.X, tl.Y, ul, vt}, {tr.X, tr.Y, ur, vt}, {bl.X, bl.Y, ul, vb}, {br.X, br.Y, ur, vb}};
    GRAPH_QUAD_LIST list = {1, vertices, font->CacheTexture, 1, 0};
    Graphics_DrawQuadList2D(&list);
}

// Way B: horizontal text with scaling.
void DrawScaled(const FONT_GLYPH_ENTRY* glyph, const FONT_GLYPH_DRAW* d, const PASS& pass)
{
    double bx = d->IntPos ? d->X : d->XF, by = d->IntPos ? d->Y : d->YF;
    double rx = d->RateX, ry = d->RateY;
    if (glyph->Substitute) {
        float x0 = static_cast<float>(bx + d->Pen + glyph->DrawOffsetX * rx);
        float y0 = static_cast<float>(by + d->Line + glyph->DrawOffsetY * ry);
        RenderGraphStretchedF(x0, y0, static_cast<float>(x0 + glyph->Width * rx),
                              static_cast<float>(y0 + glyph->Height * ry), glyph->Slot, 1);
        return;
    }
    // Only the offset is scaled, since Pen already is. With bx 100, Pen 40, offset 3 and rx 2, x0
    // is 100 + 40 + 2 * 2 = 144; a width of 10 then ends at 144 + 12 * 2 = 168, border included.
    float x0 = static_cast<float>(bx + d->Pen + (glyph->DrawOffsetX - 1) * rx);
    float y0 = static_cast<float>(by + d->Line + (glyph->DrawOffsetY - 1) * ry);
    float x1 = static_cast<float>(x0 + (glyph->Width + 2) * rx), y1 = static_cast<float>(y0 + (glyph->Height + 2) * ry);
    RenderGraphRegionStretchedF(x0, y0, x1, y1, d->SourceLeft - 1, d->SourceTop - 1, glyph->Width + 2,
                                glyph->Height + 2, pass.Graph, 1);
}

// Way C: horizontal text at natural size.
void DrawPlain(const FONT_GLYPH_ENTRY* glyph, const FONT_GLYPH_DRAW* d, const PASS& pass)
{
    if (glyph->Substitute) {
        if (d->IntPos) {
            RenderGraph(d->X + Trunc(d->Pen) + glyph->DrawOffsetX, d->Y + Trunc(d->Line) + glyph->DrawOffsetY,
                        glyph->Slot, 1);
        } else {
            RenderGraphF(d->XF + static_cast<float>(d->Pen) + glyph->DrawOffsetX,
                         d->YF + static_cast<float>(d->Line) + glyph->DrawOffsetY, glyph->Slot, 1);
        }
        return;
    }
    // Whole positions put texels straight onto pixels, so the bare glyph cell is enough. The
    // fractional case below adds the one-texel border and moves back by one to make up for it.
    if (d->IntPos) {
        RenderGraphRegion(d->X + Trunc(d->Pen) + glyph->DrawOffsetX, d->Y + Trunc(d->Line) + glyph->DrawOffsetY,
                          d->SourceLeft, d->SourceTop, glyph->Width, glyph->Height, pass.Graph, 1, 0, 0);
        return;
    }
    RenderGraphRegionF(d->XF + static_cast<float>(d->Pen) + glyph->DrawOffsetX - 1,
                       d->YF + static_cast<float>(d->Line) + glyph->DrawOffsetY - 1, d->SourceLeft - 1,
                       d->SourceTop - 1, glyph->Width + 2, glyph->Height + 2, pass.Graph, 1, 0, 0);
}

// The quad whose top edge lies along x = xa and left edge along y = ya, extending left and down.
void DrawTurnedQuad(float xa, float ya, float xb, float yb, int graph)
{
    // A quarter turn clockwise: the image's top left goes to (xa, ya), its top right to (xa, yb)
    // and its bottom left to (xb, ya). An 8 by 12 image at xa 50, ya 10 therefore needs xb 38 and
    // yb 18.
    RenderGraphQuadF(xa, ya, xa, yb, xb, yb, xb, ya, graph, 1);
}

void DrawTurnedRegion(float xa, float ya, float xb, float yb, const FONT_GLYPH_ENTRY* glyph, const FONT_GLYPH_DRAW* d,
                      int graph)
{
    // The quad call draws a whole graph, so the bordered cell is first cut out as a graph of its
    // own. It lives for this one draw and must be released here, or each glyph would leave a
    // handle behind.
    int sub = CreateSubGraph(d->SourceLeft - 1, d->SourceTop - 1, glyph->Width + 2, glyph->Height + 2, graph);
    DrawTurnedQuad(xa, ya, xb, yb, sub);
    DisposeGraph(sub, 0);
}

void SetClippedArea(const RECT& before, RECT area)
{
    // Cutting the glyph's area down to the caller's keeps text from showing outside the draw area
    // the caller had set.
    Rect_Clip(&area, &before);
    SetDrawClipRect(area.left, area.top, area.right, area.bottom);
}

// Way D: vertical text with scaling.
void DrawVerticalScaled(const FONT_HANDLE_RECORD* font, const FONT_GLYPH_ENTRY* glyph, const FONT_GLYPH_DRAW* d,
                        const PASS& pass)
{
    double bx = d->IntPos ? d->X : d->XF, by = d->IntPos ? d->Y : d->YF;
    double rx = d->RateX, ry = d->RateY;
    int height = font->Settings.Height;
    if (glyph->Substitute) {
        float xa = static_cast<float>(bx - d->Line + (height - glyph->DrawOffsetY) * rx);
        float ya = static_cast<float>(by + d->Pen + glyph->DrawOffsetX * ry);
        DrawTurnedQuad(xa, ya, static_cast<float>(xa - glyph->Height * rx), static_cast<float>(ya + glyph->Width * ry),
                       glyph->Slot);
        return;
    }
    double xaD = bx - d->Line + (height - glyph->DrawOffsetY + 1) * rx;
    double yaD = by + d->Pen + (glyph->DrawOffsetX - 1) * ry;
    float xa = static_cast<float>(xaD), ya = static_cast<float>(yaD);
    float xb = static_cast<float>(xa - (glyph->Height + 2) * rx), yb = static_cast<float>(ya + (glyph->Width + 2) * ry);
    RECT before = {};
    if (d->IntPos) {
        // The caller's area must be read before it is narrowed, because the same values are put
        // back after the draw.
        GetDrawClipRect(&before);
        RECT area = {Trunc(xa - Trunc((glyph->Height + 2) * rx)) - 1, Trunc(ya) - 1, Trunc(xa) + 1,
                     Trunc(ya + (glyph->Width + 2) * ry) + 1};
        SetClippedArea(before, area);
    }
    DrawTurnedRegion(xa, ya, xb, yb, glyph, d, pass.Graph);
    if (d->IntPos) SetDrawClipRect(before.left, before.top, before.right, before.bottom);
}

// Way E: vertical text at natural size.
void DrawVertical(const FONT_HANDLE_RECORD* font, const FONT_GLYPH_ENTRY* glyph, const FONT_GLYPH_DRAW* d,
                  const PASS& pass)
{
    int height = font->Settings.Height;
    int w = glyph->Width, h = glyph->Height;
    if (glyph->Substitute) {
        float r, t;
        if (d->IntPos) {
            r = static_cast<float>(d->X + height - Trunc(d->Line) - glyph->DrawOffsetY);
            t = static_cast<float>(Trunc(d->Pen) + d->Y + glyph->DrawOffsetX);
        } else {
            r = d->XF - static_cast<float>(d->Line) + height - glyph->DrawOffsetY;
            t = d->YF + static_cast<float>(d->Pen) + glyph->DrawOffsetX;
        }
        DrawTurnedQuad(r, t, r - h, t + w, glyph->Slot);
        return;
    }
    if (!d->IntPos) {
        float r = d->XF - static_cast<float>(d->Line) + height - (glyph->DrawOffsetY - 1);
        float t = d->YF + static_cast<float>(d->Pen) + (glyph->DrawOffsetX - 1);
        DrawTurnedRegion(r, t, r - h - 2, t + w + 2, glyph, d, pass.Graph);
        return;
    }
    int r = d->X + height - Trunc(d->Line) - glyph->DrawOffsetY;
    int t = Trunc(d->Pen) + d->Y + glyph->DrawOffsetX;
    RECT before = {};
    GetDrawClipRect(&before);
    // The clip is what singles out the glyph: the quad below covers the whole texture, and
    // neighbouring glyphs would show without it.
    SetClippedArea(before, RECT{r - h - 1, t, r + 1, t + w});
    int gw = 0, gh = 0;
    QueryGraphSize(font->CacheTexture, &gw, &gh);
    // The edge graph is drawn as the right half of the cache texture, so its span is what remains
    // after the left half; an odd width of 5 gives 3. A span other than the graph's real width
    // would stretch the glyph.
    float span = static_cast<float>(pass.Edge ? gw - gw / 2 : gw);
    // Slides the turned texture until the glyph's cell meets (r, t). With r 300, t 50, SourceTop
    // 32 and SourceLeft 64 the origin is (332, -14), so row 32 falls at x 300 and column 64 at y
    // 50.
    float x0 = static_cast<float>(r + d->SourceTop), y0 = static_cast<float>(t - d->SourceLeft);
    RenderGraphQuadF(x0, y0, x0, y0 + span, x0 - gh, y0 + span, x0 - gh, y0, pass.Graph, 1);
    SetDrawClipRect(before.left, before.top, before.right, before.bottom);
}

void DrawPass(const FONT_HANDLE_RECORD* font, const FONT_GLYPH_ENTRY* glyph, const FONT_GLYPH_DRAW* d, const PASS& pass)
{
    // Tested first, as the upright clip areas of ways D and E would not fit a turned glyph. An
    // enabled matrix leads here even with Rotate off, so Cos, Sin and the centre must hold valid
    // values then too.
    if (d->Rotate || GraphicsDrawState.User2DMatrixEnabled)
        DrawRotated(font, glyph, d, pass);
    else if (!d->Vertical && d->Scale)
        DrawScaled(glyph, d, pass);
    else if (!d->Vertical)
        DrawPlain(glyph, d, pass);
    else if (d->Scale)
        DrawVerticalScaled(font, glyph, d, pass);
    else
        DrawVertical(font, glyph, d, pass);
}

} // namespace

void Font_DrawGlyphGraph(const FONT_HANDLE_RECORD* font, const FONT_GLYPH_ENTRY* glyph, const FONT_GLYPH_DRAW* draw)
{
    GRAPHICS_DRAW_STATE& state = GraphicsDrawState;
    // Copied before detaching, since the attach call at the end needs the old values. Only a blend
    // graph in coordinate mode 0 is taken off; others stay active while the glyph is drawn.
    int blend = state.BlendGraph, borderParam = state.BlendGraphBorderParam, borderRange = state.BlendGraphBorderRange;
    bool detach = blend != -1 && state.BlendGraphCoordMode == 0;
    if (detach) AttachBlendGraph(-1, 0, 0);
    bool edged = !glyph->Substitute && Font_IsEdgeType(font->FontType);
    if (edged) {
        Graphics_PutDrawBright(draw->EdgeBright);
        // Parts 0 draws both passes, 1 the body only and 2 the edge only. The edge goes first so
        // that the body lies on top. Substitutes and fonts without an edge type skip this, so with
        // Parts 2 they draw nothing.
        if (draw->Parts == 0 || draw->Parts == 2) DrawPass(font, glyph, draw, PASS{font->CacheEdgeTexture, 1});
    }
    // Set even when the body is not drawn, and not put back afterwards: a caller that needs
    // another draw bright has to set it again.
    Graphics_PutDrawBright(draw->BodyBright);
    if (draw->Parts == 0 || draw->Parts == 1) DrawPass(font, glyph, draw, PASS{font->CacheTexture, 0});
    if (detach) AttachBlendGraph(blend, borderParam, borderRange);
}

} // namespace Harvo
