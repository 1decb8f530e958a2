#include "views/geometry/chromaticity_graticule.h"

#include "number_text.h"

#include <cmath>
#include <limits>

namespace quarvo::geometry {

const std::array<Chromaticity, 79> spectralLocus{{
    {0.1697157, 0.0086815}, {0.1689510, 0.0099450}, {0.1663564, 0.0114428}, {0.1631627, 0.0132067},
    {0.1593953, 0.0152913}, {0.1550754, 0.0177630}, {0.1502176, 0.0207037}, {0.1448289, 0.0242143},
    {0.1390828, 0.0284548}, {0.1338486, 0.0338269}, {0.1290933, 0.0407236}, {0.1245483, 0.0496207},
    {0.1198488, 0.0611180}, {0.1145468, 0.0759506}, {0.1081408, 0.0949817}, {0.1001366, 0.1191660},
    {0.0901475, 0.1494681}, {0.0780281, 0.1867273}, {0.0640175, 0.2314699}, {0.0488400, 0.2836905},
    {0.0337057, 0.3426417}, {0.0201654, 0.4067020}, {0.0098243, 0.4733990}, {0.0039866, 0.5396543},
    {0.0032635, 0.6022948}, {0.0071310, 0.6588432}, {0.0149795, 0.7073951}, {0.0259903, 0.7469491},
    {0.0392838, 0.7774039}, {0.0541030, 0.7993281}, {0.0699107, 0.8136647}, {0.0864053, 0.8214725},
    {0.1034856, 0.8237504}, {0.1211918, 0.8213506}, {0.1396452, 0.8149570}, {0.1589824, 0.8051183},
    {0.1787986, 0.7928782}, {0.1987784, 0.7789615}, {0.2188759, 0.7636934}, {0.2390532, 0.7473463},
    {0.2592738, 0.7301509}, {0.2794992, 0.7123061}, {0.2996856, 0.6939861}, {0.3197833, 0.6753462},
    {0.3397369, 0.6565272}, {0.3594860, 0.6376580}, {0.3789674, 0.6188565}, {0.3981166, 0.6002309},
    {0.4168698, 0.5818793}, {0.4351664, 0.5638897}, {0.4530110, 0.5462789}, {0.4705208, 0.5289463},
    {0.4876724, 0.5119287}, {0.5044376, 0.4952645}, {0.5207925, 0.4789856}, {0.5367174, 0.4631176},
    {0.5521972, 0.4476804}, {0.5672211, 0.4326883}, {0.5817824, 0.4181506}, {0.5958781, 0.4040726},
    {0.6095084, 0.3904553}, {0.6226764, 0.3772969}, {0.6351537, 0.3648267}, {0.6466477, 0.3533379},
    {0.6571905, 0.3427989}, {0.6668171, 0.3331752}, {0.6755627, 0.3244316}, {0.6834620, 0.3165338},
    {0.6905486, 0.3094483}, {0.6968541, 0.3031436}, {0.7024078, 0.2975905}, {0.7072368, 0.2927620},
    {0.7113652, 0.2886339}, {0.7148143, 0.2851850}, {0.7176027, 0.2823968}, {0.7197459, 0.2802537},
    {0.7212563, 0.2787434}, {0.7221436, 0.2778562}, {0.7224143, 0.2775855},
}};

Chromaticity planckianPoint(double t) {
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double x = t <= 4000.0 ? -0.2661239e9 / t3 - 0.2343589e6 / t2 + 0.8776956e3 / t + 0.179910
                                 : -3.0258469e9 / t3 + 2.1070379e6 / t2 + 0.2226347e3 / t + 0.240390;
    const double x2 = x * x;
    const double x3 = x2 * x;
    double y = 0.0;
    if (t <= 2222.0) {
        y = -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * x - 0.20219683;
    } else if (t <= 4000.0) {
        y = -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867;
    } else {
        y = 3.0817580 * x3 - 5.87338670 * x2 + 3.75112997 * x - 0.37001483;
    }
    return {x, y};
}

const std::array<LocusEntry, planckianLocusSize>& planckianLocus() {
    static const std::array<LocusEntry, planckianLocusSize> table = [] {
        struct Range {
            double first, last;
            int count;
        };
        constexpr Range ranges[] = {{1668.0, 2500.0, 25}, {2501.0, 8000.0, 75}, {8001.0, 25000.0, 25}};
        std::array<LocusEntry, planckianLocusSize> out{};
        std::size_t i = 0;
        for (const Range& r : ranges) {
            for (int k = 0; k < r.count; ++k) {
                const double t = r.first + (r.last - r.first) * k / (r.count - 1);
                out[i++] = {t, planckianPoint(t)};
            }
        }
        return out;
    }();
    return table;
}

std::optional<std::size_t> nearestLocusPoint(Chromaticity point, std::span<const Chromaticity> points) {
    std::optional<std::size_t> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double d = std::hypot(points[i].x - point.x, points[i].y - point.y);
        if (!best || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

std::string temperatureText(double kelvin) {
    return qrw::fixedText(std::floor(kelvin + 0.5), 0) + "K";
}

namespace {

constexpr std::uint32_t white = 0xFFFFFF;
constexpr int gridSteps = 18;   // 0.05 apart
constexpr int labelSteps = 9;   // 0.1 apart
constexpr double labelRise = 5.0;

ChromaticityPolyline triangle(const Primaries& p, GraticuleColor color) {
    return {{chromaticityCanvasPoint(p.red), chromaticityCanvasPoint(p.green), chromaticityCanvasPoint(p.blue)},
            true,
            color};
}

} // namespace

ChromaticityGraticule chromaticityGraticule(std::optional<Chromaticity> hover) {
    ChromaticityGraticule g;
    const double left = chromaticityPlotLeft;
    const double top = squareImageOffset;
    const double bottom = chromaticityPlotBottom;
    const double right = squareImageOffset + squareScopeSize;
    g.lines.push_back({{left, top}, {left, bottom}, {white, 1.0}});
    g.lines.push_back({{left, bottom}, {right, bottom}, {white, 1.0}});
    for (int i = 0; i <= gridSteps; ++i) {
        const double w = i * squareScopeSize / static_cast<double>(gridSteps);
        const GraticuleColor color{white, i % 2 == 0 ? 0.5 : 0.2};
        g.lines.push_back({{0.0, top + w}, {squareCanvasSize, top + w}, color, 0.25});
        g.lines.push_back({{left + w, 0.0}, {left + w, squareCanvasSize}, color, 0.25});
    }
    for (int i = 0; i <= labelSteps; ++i) {
        const std::string text = qrw::fixedText(i / 10.0, 2);
        const double step = i * squareScopeSize / static_cast<double>(labelSteps);
        g.axisLabels.push_back({text, {2.0, bottom - step - labelRise}});
        g.axisLabels.push_back({text, {left + step, bottom}});
    }
    g.polylines.push_back(triangle(bt601Primaries, {chromaticityDotColor, 0.5}));
    g.polylines.push_back(triangle(bt709Primaries, {white, 0.5}));
    g.polylines.push_back(triangle(bt2020Primaries, {0x2196F3, 0.7}));
    ChromaticityPolyline spectral{{}, false, {white, 0.7}};
    for (const Chromaticity& c : spectralLocus) {
        spectral.points.push_back(chromaticityCanvasPoint(c));
    }
    g.polylines.push_back(std::move(spectral));
    ChromaticityPolyline planck{{}, false, {white, 0.7}};
    std::vector<Chromaticity> locus;
    for (const LocusEntry& e : planckianLocus()) {
        planck.points.push_back(chromaticityCanvasPoint(e.point));
        locus.push_back(e.point);
    }
    g.polylines.push_back(std::move(planck));
    g.dots.push_back(chromaticityCanvasPoint(d65));
    if (hover) {
        if (const auto i = nearestLocusPoint(*hover, locus)) {
            const LocusEntry& e = planckianLocus()[*i];
            const Point at = chromaticityCanvasPoint(e.point);
            g.dots.push_back(at);
            g.readout = ChromaticityLabel{temperatureText(e.kelvin), {at.x, at.y - temperatureReadoutRise}};
        }
    }
    return g;
}

} // namespace quarvo::geometry
