-- KELVO in Neovim: starts kelvo-lsp for every buffer of the file type kelvo.
--
--   require('kelvo').setup({
--     cmd = { 'kelvo-lsp' },        -- the server and its arguments
--     encoding = nil,               -- the kelvo.encoding setting, e.g. 'utf-8'
--     disabled_checks = {},         -- check names left out, e.g. { 'long-line' }
--   })
--
-- The file type itself comes from the Vim files (editors/vim on the runtime path).
local M = {}

local defaults = { cmd = { 'kelvo-lsp' }, encoding = nil, disabled_checks = {} }
local config = vim.deepcopy(defaults)
local client_id = nil

local function options()
  return { kelvo = { encoding = config.encoding or '', disabledChecks = config.disabled_checks } }
end

-- One server for every KELVO buffer: each run takes place in its document's folder.
local function client()
  if client_id ~= nil and vim.lsp.get_client_by_id(client_id) ~= nil then
    return client_id
  end
  client_id = vim.lsp.start_client({
    name = 'kelvo-lsp',
    cmd = config.cmd,
    root_dir = vim.fn.getcwd(),
    init_options = options(),
    settings = options(),
  })
  return client_id
end

function M.attach(bufnr)
  local id = client()
  if id ~= nil then
    vim.lsp.buf_attach_client(bufnr, id)
  end
end

function M.setup(opts)
  config = vim.tbl_deep_extend('force', vim.deepcopy(defaults), opts or {})
  local group = vim.api.nvim_create_augroup('kelvo_lsp', { clear = true })
  vim.api.nvim_create_autocmd('FileType', {
    group = group,
    pattern = 'kelvo',
    callback = function(args) M.attach(args.buf) end,
  })
end

return M
