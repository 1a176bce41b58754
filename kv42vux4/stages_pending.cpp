// Stand-ins for the stages that follow the case reader, until they are
// built: each says that its step is not available and fails.
#include "messages.h"
#include "stages.h"

namespace kv42vux4 {

struct Data_Set {};

void Data_Set_Deleter::operator()(Data_Set *data) const {
    delete data;
}

int read_data_file(const std::string &, Record_Reader &, const Structured_Model &,
                   Data_Set_Pointer &data) {
    data.reset(new Data_Set);
    print_line("kv42vux4: reading the data file is not available yet.");
    return 1;
}

int write_unstructured_case(const Run_Options &, const Structured_Model &, Data_Set *) {
    print_line("kv42vux4: writing the unstructured case is not available yet.");
    return 1;
}

} // namespace kv42vux4
