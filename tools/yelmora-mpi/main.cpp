// yelmora-mpi: the "Connected Tree Component" values of an edge-list file,
// computed by P MPI ranks, written byte for byte as `yelmora run` writes them.
//
// Exit status: 0 on success, 1 when the job fails (unreadable or malformed
// input, unwritable output; reported once, by rank 0, on every rank's exit),
// 2 on bad usage.
#include "DistributedEdgeList.h"
#include "Exchange.h"
#include "TreeComponents.h"

#include <yelmora/io/MessageText.h>
#include <yelmora/io/OptionNames.h>
#include <yelmora/io/ValueText.h>
#include <yelmora/run/MeasureName.h>
#include <yelmora/run/PluginSearch.h>

#include <CLI/CLI.hpp>
#include <mpi.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace ymr;
using namespace ymr::mpi;

// It doubles as the MPI_Abort code, so a job ended by one rank asks for the same status as a
// failure that all ranks agreed on.
constexpr int EXIT_JOB_FAILED = 1;
constexpr int EXIT_USAGE = 2;
// start() compares the ALGORITHM argument with this text exactly, case included, before any file
// is opened.
constexpr const char* MEASURE = "Connected Tree Component";

struct Options {
  std::string algorithm;
  std::string graphPath;
  std::string outputPath = "-";
  std::vector<std::string> columns;
  bool header = false;
  bool noHeader = false;
  bool quiet = false;
  bool cost = false;
  unsigned threads = 1;
};

// The options of the command that this one has too, as it spells them; the
// others are left out of the messages that suggest them.
std::string optionName(std::string_view option, std::string_view value) {
  for (const std::string_view own :
       {"--columns", "--header", "--no-header", "--output", "--quiet", "--threads"})
    if (option == own)
      return std::string(option) + (value.empty() ? "" : " ") + std::string(value);
  return std::string();
}

// The refusal the single-machine tsv writer gives for a label it cannot hold,
// less its hint of --output-format, which this command has not: it writes tsv
// only.
std::string refusedLabel(std::string_view label) {
  std::string shown;
  for (const char c : label.substr(0, 40)) {
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
      shown += escaped;
    } else {
      shown += c;
    }
  }
  const std::string other = optionName("--output-format", "csv");
  return "node label \"" + shown + (label.size() > 40 ? "...\"" : "\"") +
         " holds a tab or line break, which tsv cannot hold" +
         (other.empty() ? std::string() : "; use " + other + ", json or graphml");
}

// This rank's rows of the table, the header line first on rank 0.
std::string tableSlice(Exchange& exchange, const DistributedGraph& graph,
                       const std::vector<std::uint64_t>& values) {
  std::string text;
  if (exchange.rank() == 0)
    text = "node\tvalue\n";
  // An estimate for one allocation: 2 for the tab and the newline, 20 for the digits of the
  // largest 64-bit number. The string still grows if a row needs more.
  std::size_t size = text.size();
  for (const std::string_view label : graph.labels)
    size += label.size() + 2 + 20;
  text.reserve(size);
  std::string failure;
  std::uint64_t failedAt = 0;
  char value[io::VALUE_TEXT_CAPACITY];
  // values[i] belongs to labels[i], which holds only because run() passes the values through
  // toLabelOrder first.
  for (std::size_t i = 0; i < graph.labels.size(); ++i) {
    const std::string_view label = graph.labels[i];
    if (failure.empty() && label.find_first_of("\t\r\n") != std::string_view::npos) {
      failure = refusedLabel(label);
      // The position counts over all ranks: with this rank's labels starting at 1000, its label 7
      // is reported as 1007. Only the first bad label of a rank is kept, while the loop runs on.
      failedAt = graph.labelStarts[graph.rank] + i;
    }
    text += label;
    text += '\t';
    // formatExactValue returns the length it wrote, which append takes as its count. Going through
    // double keeps whole numbers exact up to 2^53.
    text.append(value, io::formatExactValue(static_cast<double>(values[i]), value));
    text += '\n';
  }
  // Every rank has to make this call, with a null pointer when it has nothing to report; leaving
  // early after a bad label would strand the others.
  exchange.agree(failure.empty() ? nullptr : &failure, failedAt);
  return text;
}

// Every slice at its offset in a temporary file beside OUT, which replaces
// OUT only once every rank has written and closed it: OUT is whole or untouched.
void writeFile(Exchange& exchange, const std::string& path, const std::string& slice) {
  const MPI_Comm comm = exchange.communicator();
  // Process ids differ between ranks, so rank 0's name is the one used. Its length goes first
  // because the ids may differ in digits, and each rank must size its buffer before the characters
  // arrive.
  std::string temporary = path + ".partial." + std::to_string(getpid());
  int length = static_cast<int>(temporary.size());
  MPI_Bcast(&length, 1, MPI_INT, 0, comm);
  temporary.resize(static_cast<std::size_t>(length));
  MPI_Bcast(temporary.data(), length, MPI_CHAR, 0, comm);
  // Slices of 100, 50 and 70 bytes start at 0, 100 and 150, so the ranks write disjoint ranges
  // without further coordination.
  const std::uint64_t offset = exchange.exclusiveSum(slice.size());

  MPI_File file;
  std::string failure;
  // MPI_MODE_EXCL makes the call fail if the temporary name is already taken. File operations in
  // MPI return their errors by default instead of aborting, which is why the results can be
  // compared here.
  if (MPI_File_open(comm, temporary.c_str(), MPI_MODE_CREATE | MPI_MODE_WRONLY | MPI_MODE_EXCL,
                    MPI_INFO_NULL, &file) != MPI_SUCCESS) {
    failure = path + ": cannot create the output file";
    exchange.agree(&failure, 0);
  }
  // MPI counts are ints, so one write must stay below 2^31 bytes. A slice of 2.5 GiB goes out as
  // pieces of 1, 1 and 0.5 GiB.
  constexpr std::size_t PIECE = std::size_t{1} << 30;
  for (std::size_t done = 0; done < slice.size() && failure.empty();) {
    const std::size_t piece = std::min(PIECE, slice.size() - done);
    const std::uint64_t at = offset + done;
    // This write is not collective, so ranks may need different numbers of pieces, or none for an
    // empty slice.
    if (MPI_File_write_at(file, static_cast<MPI_Offset>(at), slice.data() + done,
                          static_cast<int>(piece), MPI_CHAR, MPI_STATUS_IGNORE) != MPI_SUCCESS)
      failure = path + ": write failed";
    done += piece;
  }
  // Closing is collective, so a rank whose write failed still takes part. An earlier failure keeps
  // its message.
  if (MPI_File_close(&file) != MPI_SUCCESS && failure.empty())
    failure = path + ": write failed";
  try {
    // The ranks agree before the rename, so a failed write on one of them stops rank 0 from
    // replacing the output. The exception is caught only to delete the temporary file, then passed
    // on to start().
    exchange.agree(failure.empty() ? nullptr : &failure, 0);
  } catch (const JobFailure&) {
    if (exchange.rank() == 0)
      std::remove(temporary.c_str());
    throw;
  }
  // Rank 0 alone renames, and the second agree carries its outcome to the others. The message is
  // built before remove(), which may change errno.
  if (exchange.rank() == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) {
    failure = path + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
  }
  exchange.agree(failure.empty() ? nullptr : &failure, 0);
}

// Standard output: the slices pass through rank 0 in rank order.
void writeStandardOutput(Exchange& exchange, const std::string& slice) {
  const MPI_Comm comm = exchange.communicator();
  if (exchange.rank() != 0) {
    // One message per rank is sent even for an empty slice, because rank 0 waits for exactly one
    // from each.
    MPI_Send(slice.data(), static_cast<int>(slice.size()), MPI_CHAR, 0, 2, comm);
    return;
  }
  std::fwrite(slice.data(), 1, slice.size(), stdout);
  std::string other;
  for (int r = 1; r < exchange.size(); ++r) {
    MPI_Status status;
    // Probing rank r by number, not any sender, keeps the rows in order, and it tells the size
    // before the buffer is set. Rank 0 thus holds one foreign slice at a time.
    MPI_Probe(r, 2, comm, &status);
    int length = 0;
    MPI_Get_count(&status, MPI_CHAR, &length);
    other.resize(static_cast<std::size_t>(length));
    MPI_Recv(other.data(), length, MPI_CHAR, r, 2, comm, MPI_STATUS_IGNORE);
    std::fwrite(other.data(), 1, other.size(), stdout);
  }
  // Pushes the rows out before run() prints the cost line on standard error.
  std::fflush(stdout);
}

// User and system CPU time of this process, in microseconds.
std::uint64_t cpuMicroseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // 1 s and 250000 µs give 1250000. The seconds are widened before the multiplication.
  auto micro = [](const timeval& t) {
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000 + static_cast<std::uint64_t>(t.tv_usec);
  };
  return micro(usage.ru_utime) + micro(usage.ru_stime);
}

int run(Exchange& exchange, const Options& options) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  io::ReadOptions read;
  read.header = options.header     ? io::HeaderRow::YES
                : options.noHeader ? io::HeaderRow::NO
                                   : io::HeaderRow::AUTO;
  read.columns = options.columns;
  if (!options.quiet && exchange.rank() == 0)
    read.notice = [](const std::string& text) {
      std::cerr << "yelmora: " << io::safeLine(text) << '\n';
    };
  DistributedGraph graph = readDistributedEdgeList(exchange, options.graphPath, read);
  const auto readDone = Clock::now();
  const std::uint64_t readRounds = exchange.rounds();
  TreeComponentsCost cost;
  const std::vector<std::uint64_t> values =
      toLabelOrder(exchange, graph, treeComponents(exchange, graph, cost));
  exchange.memory().end("numbers");
  const auto computeDone = Clock::now();
  const std::string slice = tableSlice(exchange, graph, values);
  if (options.outputPath == "-")
    writeStandardOutput(exchange, slice);
  else
    writeFile(exchange, options.outputPath, slice);
  const auto end = Clock::now();
  exchange.memory().end("write");
  if (options.cost) {
    const std::vector<std::uint64_t> bytes = exchange.gather(exchange.bytesSent());
    const std::vector<std::uint64_t> memory = exchange.gather(exchange.memory().peakBytes());
    const std::vector<std::uint64_t> cpu = exchange.gather(cpuMicroseconds());
    const std::uint64_t edgeEnds = exchange.sum(graph.offsets.back());
    // Per phase, the largest peak of a rank.
    std::vector<std::uint64_t> phasePeaks;
    for (const PhaseMemory::Phase& phase : exchange.memory().phases())
      phasePeaks.push_back(exchange.max(phase.peakBytes));
    if (exchange.rank() == 0) {
      auto seconds = [](auto from, auto to) {
        return std::chrono::duration<double>(to - from).count();
      };
      std::uint64_t totalBytes = 0, peak = 0, busiest = 0, allPeaks = 0;
      for (std::size_t r = 0; r < bytes.size(); ++r) {
        totalBytes += bytes[r];
        peak = std::max(peak, memory[r]);
        allPeaks += memory[r];
        busiest = std::max(busiest, cpu[r]);
      }
      std::fprintf(stderr,
                   "yelmora-mpi: ranks %d nodes %llu edges %llu core %llu; time %.3f s (read %.3f, "
                   "compute %.3f: set-up %.3f, peel %.3f, search %.3f, numbers %.3f, write %.3f); "
                   "rounds %llu (read %llu, peel %llu, hooking %llu); "
                   "bytes sent %llu; peak memory per rank max %.1f MiB; CPU time per rank max "
                   "%.3f s\n",
                   exchange.size(), static_cast<unsigned long long>(graph.nodes()),
                   static_cast<unsigned long long>(edgeEnds / 2),
                   static_cast<unsigned long long>(cost.coreNodes), seconds(start, end),
                   seconds(start, readDone), seconds(readDone, computeDone), cost.setupSeconds,
                   cost.peelSeconds, cost.searchSeconds, cost.numberSeconds,
                   seconds(computeDone, end), static_cast<unsigned long long>(exchange.rounds()),
                   static_cast<unsigned long long>(readRounds),
                   static_cast<unsigned long long>(cost.peelRounds),
                   static_cast<unsigned long long>(cost.hookingRounds),
                   static_cast<unsigned long long>(totalBytes),
                   static_cast<double>(peak) / (1024.0 * 1024.0),
                   static_cast<double>(busiest) / 1e6);
      constexpr double MIB = 1024.0 * 1024.0;
      std::string phases;
      const std::vector<PhaseMemory::Phase>& names = exchange.memory().phases();
      for (std::size_t i = 0; i < names.size(); ++i)
        phases += (i == 0 ? "" : ", ") + names[i].name + " " +
                  std::to_string(static_cast<unsigned long long>(phasePeaks[i] / (1 << 20)));
      const std::uint64_t edges = edgeEnds / 2;
      const double elements = static_cast<double>(graph.nodes() + edges);
      std::fprintf(stderr,
                   "yelmora-mpi: peak memory per rank by phase, MiB, largest rank: %s; all ranks' "
                   "peaks %.1f MiB, %.1f bytes per node+edge\n",
                   phases.c_str(), static_cast<double>(allPeaks) / MIB,
                   elements > 0 ? static_cast<double>(allPeaks) / elements : 0.0);
    }
  }
  return 0;
}

// The measure options.algorithm names, found as `yelmora run` finds it,
// among the plug-ins it loads; a failure's text in `error`. Warnings on the
// libraries that failed to load go out unless quiet.
run::MeasureName resolveMeasure(const Options& options, std::string& error) {
  const run::PluginSearch search = run::searchPlugins({});
  if (!options.quiet || !search.folderErrors.empty())
    for (const PluginLoadReport& report : search.reports)
      for (const std::string& text : report.errors)
        std::cerr << "yelmora: warning: " << io::safeLine(text) << '\n';
  if (!search.folderErrors.empty()) {
    error = search.folderErrors.front();
    return {};
  }
  run::MeasureName measure = run::resolveMeasure(options.algorithm);
  if (!measure.found())
    error = measure.message;
  return measure;
}

int start(int argc, char** argv) {
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  io::setOptionNaming(optionName);

  Options options;
  // Named, so that the usage line shows no path the program was started by.
  CLI::App app{"The Connected Tree Component values of an edge list, on MPI ranks", "yelmora-mpi"};
  app.set_version_flag("--version", "yelmora-mpi " YELMORA_COMMAND_VERSION);
  app.require_subcommand(1);
  CLI::App* runCommand = app.add_subcommand(
      "run", "Apply the measure ALGORITHM to GRAPH and write one value per node");
  runCommand
      ->add_option("ALGORITHM", options.algorithm,
                   "The measure: Connected Tree Component; any case, a unique prefix or the "
                   "initials (ctc) do, as in yelmora run")
      ->required();
  runCommand->add_option("GRAPH", options.graphPath, "Edge-list file, readable by every rank")
      ->required();
  runCommand->add_option("-o,--output", options.outputPath,
                         "Output TSV file, or - (the default) for standard output");
  runCommand->add_option("--columns", options.columns, "Tables: the two end columns, A,B")
      ->delimiter(',')
      ->expected(2);
  runCommand->add_flag("--header", options.header, "Tables: the first row names the columns");
  runCommand->add_flag("--no-header", options.noHeader, "Tables: the first row is an edge");
  runCommand->add_flag("-q,--quiet", options.quiet, "No notices");
  runCommand
      ->add_option("--threads", options.threads,
                   "Threads per rank (the computation uses one; kept for symmetry)")
      ->check(CLI::PositiveNumber);
  runCommand->add_flag("--cost", options.cost,
                       "After the values, the rounds, bytes, times and memory on standard error");
  int status = 0;
  try {
    app.parse(argc, argv);
    if (options.header && options.noHeader)
      throw CLI::ValidationError("--header", "--header and --no-header contradict each other");
  } catch (const CLI::Success& done) {
    // --help (of the command given, if any) or --version.
    if (rank == 0)
      app.exit(done);
    MPI_Finalize();
    return 0;
  } catch (const CLI::Error& error) {
    if (rank == 0)
      std::cerr << "yelmora: error: " << io::safeLine(error.what())
                << " (see yelmora-mpi --help)\n";
    MPI_Finalize();
    return EXIT_USAGE;
  }

  // Rank 0 alone loads the plug-ins and finds the name, so that ranks on
  // machines with other plug-in folders cannot part ways; the others learn
  // the outcome.
  int refused = 0;
  if (rank == 0) {
    std::string measureError;
    const run::MeasureName measure = resolveMeasure(options, measureError);
    if (!measureError.empty()) {
      std::cerr << "yelmora: error: " << io::safeLine(measureError) << '\n';
      refused = EXIT_JOB_FAILED;
    } else if (measure.name != MEASURE) {
      std::cerr << "yelmora: error: ALGORITHM: yelmora-mpi computes \"" << MEASURE
                << "\" only, not \"" << io::safeLine(measure.name)
                << "\" (see yelmora-mpi --help)\n";
      refused = EXIT_USAGE;
    }
  }
  MPI_Bcast(&refused, 1, MPI_INT, 0, MPI_COMM_WORLD);
  if (refused != 0) {
    MPI_Finalize();
    return refused;
  }

  Exchange exchange(MPI_COMM_WORLD);
  try {
    status = run(exchange, options);
  } catch (const JobFailure& failure) {
    if (rank == 0)
      std::cerr << "yelmora: error: " << io::safeLine(failure.message) << '\n';
    status = EXIT_JOB_FAILED;
  } catch (const std::bad_alloc&) {
    // One rank alone: the others wait in a collective call, so the job ends here.
    std::cerr << "yelmora: error: out of memory on rank " << rank << '\n';
    MPI_Abort(MPI_COMM_WORLD, EXIT_JOB_FAILED);
  } catch (const std::exception& error) {
    std::cerr << "yelmora: error: rank " << rank << ": " << io::safeLine(error.what()) << '\n';
    MPI_Abort(MPI_COMM_WORLD, EXIT_JOB_FAILED);
  }
  MPI_Finalize();
  return status;
}

} // namespace

int main(int argc, char** argv) {
  // Buffers of 8 MiB and more go back to the system when freed: without a
  // fixed threshold, the allocator raises it after the first large free and
  // keeps later buffers in its heap. Smaller ones (a round's send and receive
  // buffers) stay in the heap for the next round, which spares their page
  // faults; the heap is trimmed at the end of each phase.
  mallopt(M_MMAP_THRESHOLD, 8 << 20);
  MPI_Init(&argc, &argv);
  try {
    return start(argc, argv);
  } catch (...) {
    // Setting up the command line failed: nothing is reported more usefully.
    std::cerr << "yelmora: error: unexpected failure\n";
    MPI_Abort(MPI_COMM_WORLD, EXIT_JOB_FAILED);
  }
  return EXIT_JOB_FAILED;
}
