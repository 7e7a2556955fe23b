// The soak forms of the formats: the text table, Markdown and the page
// render the soaks' documents (soakdocument.hpp) in their dialects, the
// chart draws them; CSV and JSON are in their own files.  The registry
// below names each by its format's name (formats.hpp) or file flag.
#include "fftlog/chart/soakchart.hpp"
#include "fftlog/text/textutil.hpp"
#include "fftlog/write/html.hpp"
#include "fftlog/write/soakdocument.hpp"
#include "fftlog/write/soakwriter.hpp"

#include <utility>

namespace fftlog {

namespace {

std::vector<std::size_t> soaksOf(const SoakSet& set)
{
    std::vector<std::size_t> all(set.soaks.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    return all;
}

// The soaks' document, or with --compare the comparison's, in a dialect.
class SoakDocumentWriter : public SoakWriter {
public:
    SoakDocumentWriter(Put put, const WriterOptions& options, RunLayout layout,
                       const Dialect& dialect)
        : put_(std::move(put)), options_(options), layout_(layout), dialect_(dialect)
    {}
    void end(const SoakSet& set, const SoakComparison* comparison) override
    {
        if (!options_.comparing)
            render(soakDocument(set, layout_, options_), dialect_, put_);
        else if (comparison != nullptr)
            render(soakComparisonDocument(set, *comparison, false, options_.source), dialect_,
                   put_);
    }

private:
    Put put_;
    WriterOptions options_;
    RunLayout layout_;
    const Dialect& dialect_;
};

class SoakPageWriter : public SoakWriter {
public:
    SoakPageWriter(Put put, const WriterOptions& options) : put_(std::move(put)), options_(options)
    {}
    void end(const SoakSet& set, const SoakComparison* comparison) override
    {
        std::string out =
            pageStart("FFT soak", options_.source, counted(set.soaks.size(), "soak", "soaks"));
        const Put into = [&out](std::string_view text) { out += text; };
        render(soakDocument(set, RunLayout::page, options_), htmlDialect(), into);
        if (comparison != nullptr)
            render(soakComparisonDocument(set, *comparison, true, options_.source), htmlDialect(),
                   into);
        put_(out + pageEnd);
    }

private:
    Put put_;
    WriterOptions options_;
};

class SoakChartWriter : public SoakWriter {
public:
    SoakChartWriter(Put put, const WriterOptions& options) : put_(std::move(put)), options_(options)
    {}
    void end(const SoakSet& set, const SoakComparison* comparison) override
    {
        if (comparison == nullptr) {
            if (!options_.comparing)
                put_(formatSoakSvg(set, soaksOf(set), options_.source));
            return;
        }
        std::vector<std::size_t> soaks = comparison->a;
        std::vector<std::string> titles(soaks.size(), "A");
        soaks.insert(soaks.end(), comparison->b.begin(), comparison->b.end());
        titles.resize(soaks.size(), "B");
        put_(formatSoakSvg(set, soaks, options_.source, titles));
    }

private:
    Put put_;
    WriterOptions options_;
};

std::unique_ptr<SoakWriter> soakTableWriter(Put put, const WriterOptions& options)
{
    return std::make_unique<SoakDocumentWriter>(
        std::move(put), options, options.wide ? RunLayout::wide : RunLayout::narrow, textDialect());
}

std::unique_ptr<SoakWriter> soakMarkdownWriter(Put put, const WriterOptions& options)
{
    return std::make_unique<SoakDocumentWriter>(std::move(put), options, RunLayout::wide,
                                                markdownDialect());
}

std::unique_ptr<SoakWriter> soakPageWriter(Put put, const WriterOptions& options)
{
    return std::make_unique<SoakPageWriter>(std::move(put), options);
}

std::unique_ptr<SoakWriter> soakChartWriter(Put put, const WriterOptions& options)
{
    return std::make_unique<SoakChartWriter>(std::move(put), options);
}

struct SoakFormat {
    std::string_view name; // of formats() or the flag of fileFormats()
    MakeSoakWriter make;
};

const std::vector<SoakFormat>& soakFormats()
{
    static const std::vector<SoakFormat> all = {
        {"table", soakTableWriter},       {"csv", soakCsvWriter},     {"json", soakJsonWriter},
        {"markdown", soakMarkdownWriter}, {"--svg", soakChartWriter}, {"--html", soakPageWriter},
    };
    return all;
}

} // namespace

MakeSoakWriter soakFormat(std::string_view name)
{
    for (const SoakFormat& f : soakFormats())
        if (f.name == name)
            return f.make;
    return nullptr;
}

MakeSoakWriter soakFileFormat(std::string_view flag) { return soakFormat(flag); }

std::string writtenSoaks(MakeSoakWriter make, const SoakSet& set, const SoakComparison* comparison,
                         const WriterOptions& options)
{
    std::string out;
    const std::unique_ptr<SoakWriter> writer = make([&](std::string_view s) { out += s; }, options);
    writer->end(set, comparison);
    return out;
}

std::string writtenSoaks(std::string_view name, const SoakSet& set,
                         const SoakComparison* comparison, bool wide)
{
    WriterOptions options{set.runs.files.size() > 1, comparison != nullptr, {}, wide};
    return writtenSoaks(soakFormat(name), set, comparison, options);
}

} // namespace fftlog
