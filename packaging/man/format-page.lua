-- Builds the manual page from its own parts (the input: NAME, SYNOPSIS,
-- EXAMPLES, SEE ALSO) and the format page, docs/dumpdiff.md, whose path is
-- the metadata field format-page. The format page's text before its first
-- "##" section becomes DESCRIPTION, and its "##" sections become the
-- page's sections, in the order of the manual's conventions: OPTIONS and
-- OUTPUT first, EXIT STATUS last, any other in between in the page's order.
-- Its tables of options become tagged paragraphs (.TP), as manual pages
-- list options.

local section_names = {
  ["options"] = "OPTIONS",
  ["output"] = "OUTPUT",
  ["exit status"] = "EXIT STATUS",
}
local leading = { "OPTIONS", "OUTPUT" }
local trailing = { "EXIT STATUS" }

local function read_format_page(path)
  local file = assert(io.open(path, "r"), "format-page: cannot open " .. path)
  local text = file:read("a")
  file:close()
  return pandoc.read(text, "markdown").blocks
end

-- A table whose first heading is "option": one tagged paragraph a row, the
-- first cell as the tag and the others as its text.
local function options_list(tbl)
  local simple = pandoc.utils.to_simple_table(tbl)
  local first = simple.headers[1] and pandoc.utils.stringify(simple.headers[1]) or ""
  if first:lower() ~= "option" then return tbl end
  local items = {}
  for _, row in ipairs(simple.rows) do
    local text = {}
    for i = 2, #row do
      for _, block in ipairs(row[i]) do table.insert(text, block) end
    end
    table.insert(items, { pandoc.utils.blocks_to_inlines(row[1]), { text } })
  end
  return pandoc.DefinitionList(items)
end

-- The format page cut into its description and its named sections, each
-- one level up ("##" becomes .SH, "###" becomes .SS).
local function format_page_sections(blocks)
  local description = pandoc.List()
  local sections = pandoc.List()
  local current = nil
  for _, block in ipairs(blocks) do
    if block.t == "Header" and block.level == 1 then
      -- The page's title: NAME says it.
    elseif block.t == "Header" and block.level == 2 then
      local title = pandoc.utils.stringify(block.content)
      current = { name = section_names[title:lower()] or title:upper(), blocks = pandoc.List() }
      sections:insert(current)
    elseif current == nil then
      -- SYNOPSIS gives the usage line of the description.
      local usage = block.t == "CodeBlock" and block.text:match("^dumpdiff ") and
                    not block.text:find("\n")
      if not usage then description:insert(block) end
    else
      if block.t == "Header" then block.level = block.level - 1 end
      if block.t == "Table" then block = options_list(block) end
      current.blocks:insert(block)
    end
  end
  return description, sections
end

local function ordered(description, sections)
  local out = pandoc.List({ pandoc.Header(1, "DESCRIPTION") })
  out:extend(description)
  local placed = {}
  local function place(name)
    for _, section in ipairs(sections) do
      if section.name == name and not placed[section] then
        placed[section] = true
        out:insert(pandoc.Header(1, section.name))
        out:extend(section.blocks)
      end
    end
  end
  for _, name in ipairs(leading) do place(name) end
  local last = {}
  for _, name in ipairs(trailing) do last[name] = true end
  for _, section in ipairs(sections) do
    if not last[section.name] then place(section.name) end
  end
  for _, name in ipairs(trailing) do place(name) end
  return out
end

function Pandoc(doc)
  local path = doc.meta["format-page"]
  assert(path, "format-page: give the format page with --metadata format-page=PATH")
  local description, sections = format_page_sections(read_format_page(pandoc.utils.stringify(path)))
  local body = ordered(description, sections)

  -- The format page's sections go after SYNOPSIS, before the page's own
  -- later ones (EXAMPLES, SEE ALSO).
  local blocks = pandoc.List()
  local after_synopsis = false
  local inserted = false
  for _, block in ipairs(doc.blocks) do
    if block.t == "Header" and block.level == 1 then
      if after_synopsis and not inserted then
        blocks:extend(body)
        inserted = true
      end
      after_synopsis = pandoc.utils.stringify(block.content) == "SYNOPSIS"
    end
    blocks:insert(block)
  end
  if not inserted then blocks:extend(body) end
  doc.blocks = blocks
  doc.meta["format-page"] = nil
  return doc
end
